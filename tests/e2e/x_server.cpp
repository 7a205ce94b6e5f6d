/*
 * Starts an Xvfb child, connects Xlib to it and offers the window queries and requests the tests
 * build on. The constructor launches the server, learns its display number over a pipe and opens
 * the connection that the other methods share, except xdotool, which reaches the display through
 * the DISPLAY variable. Requests that must have taken effect on the server before the caller goes
 * on end in XSync, because Xlib otherwise buffers them. Failed lookups come back as empty or zero
 * values, while a failed start or tool run throws.
 */
#include "x_server.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace orva::e2e {
namespace {

// A window can vanish between listing and asking; such errors are expected.
int ignore_x_error(Display*, XErrorEvent*) {
    // Xlib ignores this value; the failed call reports the error through its own return value.
    return 0;
}

// Starts Xvfb and reads the display number it chose, which it writes once it
// accepts connections.
std::string start_xvfb(std::unique_ptr<Child>& server, int width, int height) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // SIGTERM on our death lets Xvfb remove its lock file and socket.
    server = std::make_unique<Child>(Child::Spec{
        .argv = {"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
        .env = {{"PATH", environment_value("PATH", "/usr/bin:/bin")}},
        .death_signal = SIGTERM,
        .pass_fd = fds[1],
    });
    ::close(fds[1]);
    std::string number;
    const auto deadline = Clock::now() + 15s;
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    // The newline marks the number as complete: a lone "9" could still be the start of "99".
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
        char buf[32];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) {
            number.append(buf, n);
        } else if (n == 0 || !server->running()) {
            // End of file or a dead server means no number will follow, so the wait ends before
            // the deadline.
            break;
        } else {
            std::this_thread::sleep_for(10ms);
        }
    }
    ::close(fds[0]);
    // On a throw the child is already held by server_, so it is destroyed while the constructor
    // unwinds.
    if (number.find('\n') == std::string::npos) {
        throw std::runtime_error("Xvfb did not start (package xvfb)");
    }
    // "99\n" becomes "99", and the display name ":99".
    number.resize(number.find('\n'));
    return ":" + number;
}

// Gives nullopt when the property is absent, has another type or the window is gone, so comparing
// the result with a pid is then simply false.
std::optional<long> cardinal_property(Display* d, Window w, const char* name) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::optional<long> value;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        // Xlib hands out format 32 items as longs, which take 8 bytes each on 64-bit Linux, hence
        // the cast to long rather than to a 32-bit type.
        if (count == 1 && format == 32) {
            value = *reinterpret_cast<long*>(data);
        }
        XFree(data);
    }
    return value;
}

}  // namespace

XServer::XServer(int width, int height) : width_(width), height_(height) {
    name_ = start_xvfb(server_, width, height);
    // The handler applies to the whole process; Xlib's default one would exit on the first request
    // about a vanished window.
    XSetErrorHandler(ignore_x_error);
    display_ = XOpenDisplay(name_.c_str());
    if (!display_) {
        throw std::runtime_error("cannot connect to Xvfb on " + name_);
    }
}

// The connection closes while the server still runs, since Xlib treats a lost connection as fatal
// and would end the test process.
XServer::~XServer() {
    if (display_) {
        XCloseDisplay(display_);
    }
    server_.reset();
}

std::map<std::string, std::string> XServer::environment() const {
    return {
        {"DISPLAY", name_},
        {"PATH", environment_value("PATH", "/usr/bin:/bin")},
        {"LANG", "C.UTF-8"},
        {"LC_ALL", "C.UTF-8"},
    };
}

void XServer::set_dpi(int dpi) {
    const Window root = DefaultRootWindow(display_);
    std::string resources;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so 1 << 20 reads up to 4 MiB.
    if (XGetWindowProperty(display_, root, XA_RESOURCE_MANAGER, 0, 1 << 20, False, XA_STRING, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        resources.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    // The old entries stay and the new line goes last: 144 adds "Xft.dpi:\t144". A second call
    // adds another line, and Xlib's resource parser lets the later one win.
    resources += "Xft.dpi:\t" + std::to_string(dpi) + "\n";
    XChangeProperty(display_, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()),
                    static_cast<int>(resources.size()));
    XSync(display_, False);
}

unsigned long XServer::window_of(int pid) {
    // Without a window manager the program's window is a child of the root;
    // a window manager puts it into a frame of its own, one level below.
    const auto search = [&](auto& self, Window parent, int depth) -> unsigned long {
        Window root_return, parent_return, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(display_, parent, &root_return, &parent_return, &children, &n)) {
            return 0;
        }
        unsigned long found = 0;
        for (unsigned int i = 0; i < n && !found; ++i) {
            XWindowAttributes attributes;
            // Windows that vanished since the listing, or that are not on screen, are skipped
            // together with their children.
            if (!XGetWindowAttributes(display_, children[i], &attributes) ||
                attributes.map_state != IsViewable) {
                continue;
            }
            if (cardinal_property(display_, children[i], "_NET_WM_PID") == pid) {
                found = children[i];
            } else if (depth > 0) {
                found = self(self, children[i], depth - 1);
            }
        }
        // The list is null when the parent has no children.
        if (children) {
            XFree(children);
        }
        return found;
    };
    // Depth 1 checks the root's children and, inside those that do not match, their children, but
    // nothing deeper.
    return search(search, DefaultRootWindow(display_), 1);
}

void XServer::watch_maps() {
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    // Once this returns the server has the selection, so a program started afterwards cannot map a
    // window unreported.
    XSync(display_, False);
}

unsigned long XServer::next_map_of(int pid, std::chrono::milliseconds timeout) {
    const auto until = Clock::now() + timeout;
    while (Clock::now() < until) {
        // XPending comes before poll because events may already wait in Xlib's own queue, where
        // poll on the socket would not see them. The 20 ms limit lets the loop recheck the
        // deadline.
        if (XPending(display_) == 0) {
            pollfd readable{ConnectionNumber(display_), POLLIN, 0};
            ::poll(&readable, 1, 20);
            continue;
        }
        XEvent event;
        XNextEvent(display_, &event);
        // Events that do not match are consumed and lost to later calls. Only the mapped window
        // itself is checked for the pid, not its children as in window_of.
        if (event.type == MapNotify &&
            cardinal_property(display_, event.xmap.window, "_NET_WM_PID") == pid) {
            return event.xmap.window;
        }
    }
    return 0;
}

bool XServer::has_window_manager() {
    // EWMH: a running window manager names its check window on the root.
    const Window root = DefaultRootWindow(display_);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display_, root, XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False),
                           0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        // A missing property or one of another type leaves the count at 0.
        found = count == 1;
        XFree(data);
    }
    return found;
}

void XServer::set_maximized(unsigned long window, bool maximized) {
    // EWMH: what a task bar sends the window manager to change a window's state.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = maximized ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
    event.xclient.data.l[1] =
        static_cast<long>(XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    event.xclient.data.l[2] =
        static_cast<long>(XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    event.xclient.data.l[3] = 2;  // from a pager or task bar, acting for the user
    // Sent to the root with these masks, the message reaches the window manager, which holds the
    // redirect selection there. XSync waits for the server only, so the window may change size
    // some time after the return.
    XSendEvent(display_, DefaultRootWindow(display_), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display_, False);
}

std::string XServer::utf8_property(unsigned long window, const char* name) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string value;
    // Reads at most 1 << 16 units, 256 KiB; an absent property or one of another type gives an
    // empty string.
    if (XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, 1 << 16, False,
                           XInternAtom(display_, "UTF8_STRING", False), &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        value.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return value;
}

WindowGeometry XServer::geometry(unsigned long window) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, window, &a)) {
        return {};
    }
    int x = 0, y = 0;
    Window child;
    // The attributes give a position relative to the parent, which may be a frame, so the window's
    // own origin is translated to the root: a window at (4, 24) in a borderless frame at (100, 80)
    // yields (104, 104).
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
}

std::optional<SizeHint> XServer::min_size_hint(unsigned long window) {
    XSizeHints hints{};
    long supplied = 0;
    // Size hints can exist without a minimum; the flag tells whether the minimum fields were set.
    if (!XGetWMNormalHints(display_, window, &hints, &supplied) || !(hints.flags & PMinSize)) {
        return std::nullopt;
    }
    return SizeHint{hints.min_width, hints.min_height};
}

void XServer::cover_for_a_moment(unsigned long window) {
    const WindowGeometry g = geometry(window);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;  // no window manager frames or moves it
    attributes.background_pixel = BlackPixel(display_, DefaultScreen(display_));
    const Window cover = XCreateWindow(
        display_, DefaultRootWindow(display_), g.x, g.y, static_cast<unsigned>(g.width),
        static_cast<unsigned>(g.height), 0, CopyFromParent, InputOutput, CopyFromParent,
        CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display_, cover);
    XSync(display_, False);
    // The cover is mapped by now, and the pause keeps it up while the program runs on beneath it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    XDestroyWindow(display_, cover);
    XSync(display_, False);
}

void XServer::focus(unsigned long window) {
    XRaiseWindow(display_, window);
    // The server refuses focus for a window that is not viewable, and the installed handler
    // swallows that error. If the window later goes away, focus falls back to the pointer's root.
    XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
}

void XServer::send_delete_window(unsigned long window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers to the client that created the window, so this
    // works without a window manager. It only asks: the program decides when to close.
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
}

void XServer::xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    if (run_tool(argv, environment()) != 0) {
        throw std::runtime_error("xdotool failed: " + args.front());
    }
}

}  // namespace orva::e2e
