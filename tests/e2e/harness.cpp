/*
 * Runs the real program on a private Xvfb display for a test and drives it as a user would. A
 * session makes a temporary folder, copies the binary into it, starts the X server and then the
 * program, and polls until a window of that process is viewable and shows the panel colour. After
 * that, one stored window id is the target of all clicks, keys and grabs. Input goes through
 * separate xdotool processes, while window queries and pictures use this process's own Xlib
 * connection, so changes are synced before the other side relies on them. Setup failures throw,
 * and the owning members then end whatever was already started.
 */
#include "harness.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace orva::e2e {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- processes

static int open_for_output(const fs::path& path) {
    if (path.empty())
        return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Close-on-exec keeps this descriptor out of the new program: dup2 clears the flag on its
    // copy, so just the copies on 0, 1 and 2 survive the exec.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

Child::Child(const Spec& spec) {
    // All strings and pointer arrays are built before the fork, because allocating in the child
    // could deadlock. env_strings must be complete before its data() pointers are taken, since a
    // later push_back could move the strings.
    std::vector<std::string> env_strings;
    for (const auto& [key, value] : spec.env)
        env_strings.push_back(key + "=" + value);
    std::vector<char*> argv, envp;
    for (const auto& a : spec.argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : env_strings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const int out = open_for_output(spec.stdout_file);
    const int err = open_for_output(spec.stderr_file);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Taken before the fork so that the child can tell whether its parent is still the same
    // process.
    const pid_t parent = ::getpid();

    pid_ = ::fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Only async-signal-safe calls from here on.
        ::prctl(PR_SET_PDEATHSIG, spec.death_signal);
        // The death signal covers just a parent that dies after the prctl call. If it died before
        // that, the child has been reparented already and must end itself here.
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (spec.pass_fd == 3) {
            ::fcntl(3, F_SETFD, 0);  // dup2 onto itself would keep close-on-exec
        } else if (spec.pass_fd >= 0) {
            ::dup2(spec.pass_fd, 3);
        }
        // A failed chdir or exec ends the child with status 127. The constructor does not notice;
        // the caller learns of it from wait_exit. Relative output paths were opened before this
        // chdir, so they refer to the parent's directory.
        if (!spec.cwd.empty() && ::chdir(spec.cwd.c_str()) != 0)
            ::_exit(127);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out);
    ::close(err);
    ::close(in);
}

Child::~Child() {
    terminate();
}

// Polls with a non-blocking waitpid every 10 ms. The status is stored because a child can be
// reaped just once; later calls answer from status_.
std::optional<int> Child::wait_exit(std::chrono::milliseconds timeout) {
    if (status_)
        return status_;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int raw = 0;
        const pid_t r = ::waitpid(pid_, &raw, WNOHANG);
        if (r == pid_) {
            // One int holds both outcomes: exit code 3 gives 3, death by SIGKILL gives -9.
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
            return status_;
        }
        if (r < 0 && errno != EINTR)
            return std::nullopt;
        // Tested after waitpid, so a timeout of zero still asks once; running() depends on that.
        if (Clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(10ms);
    }
}

// Also reaps the child if it has exited, and so fills status_.
bool Child::running() {
    return !wait_exit(0ms).has_value();
}

// The guard matters: kill with pid -1 would signal every process this user may signal, and the pid
// of a reaped child may already belong to another process. Can block for about seven seconds, two
// after SIGTERM and five after SIGKILL.
void Child::terminate() {
    if (pid_ <= 0 || status_)
        return;
    ::kill(pid_, SIGTERM);
    if (wait_exit(2s))
        return;
    ::kill(pid_, SIGKILL);
    // Collects the killed child so that it does not stay a zombie.
    wait_exit(5s);
}

// The fallback applies to an unset variable; one that is set but empty is returned as empty.
static std::string environment_value(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v ? v : fallback;
}

std::optional<int> run_tool(const std::vector<std::string>& argv,
                            const std::map<std::string, std::string>& env,
                            std::chrono::milliseconds timeout) {
    Child child({.argv = argv, .env = env});
    auto status = child.wait_exit(timeout);
    // terminate() reaps the child into its own status_, but the local status stays empty, so the
    // caller can tell a timeout from an exit.
    if (!status)
        child.terminate();
    return status;
}

// mkdtemp replaces the six X characters inside the string's own buffer, so afterwards pattern
// holds the real folder name.
TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "orva-e2e-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

// The overload with an error code keeps a failed removal from throwing out of a destructor.
TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                std::chrono::milliseconds step) {
    // The condition is tried before the clock is read, so it runs at least once even with a zero
    // timeout, and once more after the last sleep. The wait can overrun by one step plus the time
    // the condition takes.
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (condition())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(step);
    }
}

// ---------------------------------------------------------------- X server

static Display* dpy(void* d) {
    // The header holds the connection as void*, so including it does not pull in Xlib and its
    // macros.
    return static_cast<Display*>(d);
}

// A window can vanish between listing and asking; such errors are expected.
static int ignore_x_error(Display*, XErrorEvent*) {
    // Xlib's default handler would end the whole test process. With this one the failed call
    // returns its own failure value, which the callers check.
    return 0;
}

// With -displayfd, Xvfb picks a free display itself and writes its number to descriptor 3, which
// is the write end of this pipe. If a later step throws, the server_ member still ends Xvfb.
XServer::XServer(int width, int height) : width_(width), height_(height) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // SIGTERM on our death lets Xvfb remove its lock file and socket.
    server_ = std::make_unique<Child>(Child::Spec{
        .argv = {"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
        .env = {{"PATH", environment_value("PATH", "/usr/bin:/bin")}},
        .death_signal = SIGTERM,
        .pass_fd = fds[1],
    });
    ::close(fds[1]);
    // Xvfb writes the display number it chose once it accepts connections.
    std::string number;
    const auto deadline = Clock::now() + 15s;
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    // The number may arrive in parts, so the newline marks its end. The parent has closed its
    // write end, so a read of 0 means that Xvfb closed its own; a negative result normally means
    // nothing has come yet, and the loop goes on while the server lives.
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
        char buf[32];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) {
            number.append(buf, n);
        } else if (n == 0 || !server_->running()) {
            break;
        } else {
            std::this_thread::sleep_for(10ms);
        }
    }
    ::close(fds[0]);
    if (number.find('\n') == std::string::npos)
        throw std::runtime_error("Xvfb did not start (package xvfb)");
    // "99" and a newline become "99", and the display name ":99".
    number.resize(number.find('\n'));
    name_ = ":";
    name_ += number;
    XSetErrorHandler(ignore_x_error);
    display_ = XOpenDisplay(name_.c_str());
    if (!display_)
        throw std::runtime_error("cannot connect to Xvfb on " + name_);
}

XServer::~XServer() {
    // The connection closes while the server still runs; closing it on a dead server would raise
    // an Xlib I/O error, which ends the process.
    if (display_)
        XCloseDisplay(dpy(display_));
    server_.reset();
}

// Child passes on nothing it inherits, so this map is all a program gets. HOME is not in it;
// Session adds that itself.
std::map<std::string, std::string> XServer::environment() const {
    return {
        {"DISPLAY", name_},
        {"PATH", environment_value("PATH", "/usr/bin:/bin")},
        {"LANG", "C.UTF-8"},
        {"LC_ALL", "C.UTF-8"},
    };
}

void XServer::set_dpi(int dpi) {
    Display* d = dpy(display_);
    const Window root = DefaultRootWindow(d);
    std::string resources;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so this reads up to 4 MiB. Success is also returned when the
    // property does not exist, with data left null.
    if (XGetWindowProperty(d, root, XA_RESOURCE_MANAGER, 0, 1 << 20, False, XA_STRING, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        resources.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    // Appended after the existing entries, because the last of several entries for the same
    // resource wins.
    resources += "Xft.dpi:\t" + std::to_string(dpi) + "\n";
    XChangeProperty(d, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()),
                    static_cast<int>(resources.size()));
    // Waits until the server has handled the change, so a program started next reads the new
    // value.
    XSync(d, False);
}

static std::optional<long> cardinal_property(Display* d, Window w, const char* name) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::optional<long> value;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        // Xlib hands out 32-bit items as an array of long, even where long has 64 bits, hence the
        // cast below. A property of another type comes back with a count of 0.
        if (count == 1 && format == 32)
            value = *reinterpret_cast<long*>(data);
        XFree(data);
    }
    return value;
}

// Looks at direct children of the root, which is enough because no window manager wraps windows in
// frames. The program has to set _NET_WM_PID to be found.
unsigned long XServer::window_of(int pid) {
    Display* d = dpy(display_);
    Window root_return, parent, *children = nullptr;
    unsigned int n = 0;
    unsigned long found = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &n))
        return 0;
    for (unsigned int i = 0; i < n && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(d, children[i], &attributes))
            continue;
        // Unmapped helper windows are passed over; a window must be viewable to take the focus or
        // be grabbed.
        if (attributes.map_state != IsViewable)
            continue;
        if (cardinal_property(d, children[i], "_NET_WM_PID") == pid)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

// Gives an empty string alike for a missing property, one of another type and a window that is
// gone.
std::string XServer::utf8_property(unsigned long window, const char* name) {
    Display* d = dpy(display_);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string value;
    if (XGetWindowProperty(d, window, XInternAtom(d, name, False), 0, 1 << 16, False,
                           XInternAtom(d, "UTF8_STRING", False), &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        value.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return value;
}

WindowGeometry XServer::geometry(unsigned long window) {
    Display* d = dpy(display_);
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, window, &a))
        return {};
    // The x and y in the attributes are relative to the parent window, so the window's origin is
    // translated to root coordinates, which click() needs.
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
}

std::optional<SizeHint> XServer::min_size_hint(unsigned long window) {
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(dpy(display_), window, &hints, &supplied))
        return std::nullopt;
    // Without this flag the program set no minimum, and the two fields mean nothing.
    if (!(hints.flags & PMinSize))
        return std::nullopt;
    return SizeHint{hints.min_width, hints.min_height};
}

// Expects well-formed UTF-8; a sequence cut off at the end is decoded from the bytes there are.
// For the bytes D2 90, the lead byte gives length 2 and mask 0x1F, so 0x12, and then (0x12 << 6) |
// 0x10 = 0x490.
static std::vector<char32_t> code_points(const std::string& utf8) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t cp = len == 1 ? b : b & (0x3F >> (len - 1));
        for (int k = 1; k < len && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

// Lower and upper case of a Cyrillic letter; other characters stand alone.
static std::pair<char32_t, char32_t> case_pair(char32_t c) {
    // This letter pair lies at 0x490 and 0x491, outside the ranges below.
    if (c == U'Ґ' || c == U'ґ')
        return {U'ґ', U'Ґ'};
    // Capitals from 0x400 lie 0x50 below their small letters, as 0x404 and 0x454; those from 0x410
    // lie 0x20 below, as 0x410 and 0x430.
    if (c >= 0x400 && c < 0x410)
        return {c + 0x50, c};
    if (c >= 0x410 && c < 0x430)
        return {c + 0x20, c};
    if (c >= 0x430 && c < 0x450)
        return {c, c - 0x20};
    if (c >= 0x450 && c < 0x460)
        return {c, c - 0x50};
    return {c, c};
}

// Works on a local copy of the keyboard map, a flat array with per_code symbols for each keycode,
// starting at keycode low.
void XServer::map_keys(const std::string& utf8) {
    Display* d = dpy(display_);
    int low = 0, high = 0, per_code = 0;
    XDisplayKeycodes(d, &low, &high);
    KeySym* map = XGetKeyboardMapping(d, low, high - low + 1, &per_code);
    if (!map)
        throw std::runtime_error("cannot read the keyboard map");
    // X writes a Unicode character as a keysym by setting bit 24: 0x491 becomes 0x01000491.
    const auto keysym = [](char32_t c) { return static_cast<KeySym>(0x01000000 | c); };
    const auto mapped = [&](KeySym sym) {
        for (int i = 0; i < (high - low + 1) * per_code; ++i)
            if (map[i] == sym)
                return true;
        return false;
    };
    // Kept across characters: keys already passed are occupied, so the search never has to go
    // back.
    int code = low;
    for (char32_t c : code_points(utf8)) {
        if (c < 0x80)
            continue;
        const auto [lower, upper] = case_pair(c);
        // Either case being present means the letter has its key, so a capital and its small
        // letter share one, and repeated calls take no further keys.
        if (mapped(keysym(lower)) || mapped(keysym(upper)))
            continue;
        // The next key that carries no symbol at all.
        const auto empty = [&](int k) {
            for (int i = 0; i < per_code; ++i)
                if (map[(k - low) * per_code + i] != NoSymbol)
                    return false;
            return true;
        };
        while (code <= high && !empty(code))
            ++code;
        if (code > high)
            throw std::runtime_error("no free key left for " + utf8);
        std::vector<KeySym> syms(per_code, NoSymbol);
        syms[0] = keysym(lower);
        if (per_code > 1)
            syms[1] = keysym(upper);
        XChangeKeyboardMapping(d, code, per_code, syms.data(), 1);
        // Keeps the copy in step with the server; otherwise the next letter would find this key
        // empty and overwrite it.
        std::copy(syms.begin(), syms.end(), map + (code - low) * per_code);
    }
    XFree(map);
    XSync(d, False);
}

void XServer::focus(unsigned long window) {
    Display* d = dpy(display_);
    XRaiseWindow(d, window);
    XSetInputFocus(d, window, RevertToPointerRoot, CurrentTime);
    // xdotool uses another connection, and the server keeps no order between connections, so the
    // focus must be in place before this returns.
    XSync(d, False);
}

void XServer::send_delete_window(unsigned long window) {
    Display* d = dpy(display_);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window. It is a
    // request, and the program decides how to answer it.
    XSendEvent(d, window, False, NoEventMask, &event);
    XSync(d, False);
}

// Returns an empty image when the window is gone or cannot be read, so callers must check the
// width before looking at pixels.
Image XServer::grab(unsigned long window) {
    Display* d = dpy(display_);
    const WindowGeometry g = geometry(window);
    if (g.width <= 0 || g.height <= 0)
        return {};
    XImage* raw = XGetImage(d, window, 0, 0, g.width, g.height, AllPlanes, ZPixmap);
    if (!raw)
        return {};
    Image img(g.width, g.height);
    // Moves the mask down to bit 0 and the pixel with it: mask 0xFF00 on 0x123456 gives shift 8
    // and value 0x34. Nothing is scaled, so 0 to 255 assumes eight bits per channel.
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1))
            mask >>= 1, ++shift;
        return static_cast<int>((pixel >> shift) & mask);
    };
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            const unsigned long p = XGetPixel(raw, x, y);
            img.set(x, y,
                    {channel(p, raw->red_mask), channel(p, raw->green_mask),
                     channel(p, raw->blue_mask)});
        }
    XDestroyImage(raw);
    return img;
}

void XServer::xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto status = run_tool(argv, environment());
    // An empty status, meaning a timeout, also compares unequal to 0 and throws. args must not be
    // empty, as the message uses its first entry.
    if (status != 0)
        throw std::runtime_error("xdotool failed: " + args.front());
}

// ---------------------------------------------------------------- session

fs::path built_program() {
    return ORVA_PROGRAM;
}

Session::Session() : Session(Options{}) {}

Session::Session(const Options& options) : options_(options) {
    app_dir_ = root_.path() / "app";
    work_dir_ = root_.path() / "elsewhere";
    fs::create_directories(app_dir_);
    fs::create_directories(work_dir_);
    fs::copy_file(built_program(), app_dir_ / "orva");

    x_ = std::make_unique<XServer>(options.screen_width, options.screen_height);
    // Must come before the program starts, because it reads the resource then. At 144 dpi the
    // scale is 1.5.
    if (options.dpi > 0) {
        x_->set_dpi(options.dpi);
        scale_ = options.dpi / 96.0;
    }
    auto env = x_->environment();
    // Whatever the program writes under its home folder goes away with the session.
    env["HOME"] = root_.path().string();
    app_ = std::make_unique<Child>(Child::Spec{
        .argv = {(app_dir_ / "orva").string()},
        .env = env,
        .cwd = work_dir_,
        .stdout_file = root_.path() / "orva.stdout",
        .stderr_file = root_.path() / "orva.stderr",
    });
    // Also stops when the program exits, so a crash at start is reported at once and not after 15
    // s; window_ then tells the two cases apart.
    const bool shown = wait_until(
        [&] {
            window_ = x_->window_of(app_->pid());
            return window_ != 0 || !app_->running();
        },
        15s);
    if (!shown || window_ == 0)
        throw std::runtime_error("the window did not appear; stderr: " + app_stderr());
    // No window manager runs here: give the window the focus as one would.
    x_->focus(window_);
    park_pointer();
    // A window is viewable before anything is drawn in it, so this waits for the panel colour near
    // the corner. The width test comes first because a failed grab has no pixels.
    const auto [first, drawn] = wait_for(
        [](const Image& img) { return img.width() > 0 && near(img.at(1, 1), PANEL_FILL); }, 15s);
    if (!drawn)
        throw std::runtime_error("the window shows no panel; stderr: " + app_stderr());
}

// The program ends before its X server, so it does not lose its display while closing. root_ is
// declared first and therefore removed last, after the files in it are no longer in use.
Session::~Session() {
    app_.reset();
    x_.reset();
}

std::string Session::app_stderr() const {
    std::ifstream in(root_.path() / "orva.stderr");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The streams go to separate files, so the order in which their lines were printed relative to
// each other is lost.
std::string Session::app_output() const {
    std::ifstream in(root_.path() / "orva.stdout");
    std::stringstream text;
    text << in.rdbuf();
    return text.str() + app_stderr();
}

std::pair<Image, bool> Session::wait_for(const std::function<bool(const Image&)>& condition,
                                         std::chrono::milliseconds timeout) {
    // Keeps the very picture the condition judged; a fresh grab could already differ.
    Image last;
    const bool held = wait_until(
        [&] {
            last = grab();
            return condition(last);
        },
        timeout);
    return {std::move(last), held};
}

int Session::px(double points) const {
    // Adding 0.5 before the cast rounds non-negative sizes: 13 points at scale 1.5 are 19.5, which
    // gives 20.
    return static_cast<int>(points * scale_ + 0.5);
}

// xdotool moves in screen coordinates, so the window's current origin is added. One xdotool
// process runs the whole chain, with its own sleeps between the steps.
void Session::click(int x, int y) {
    const WindowGeometry g = x_->geometry(window_);
    x_->xdotool({"mousemove", std::to_string(g.x + x), std::to_string(g.y + y), "sleep", "0.08",
                 "mousedown", "1", "sleep", "0.08", "mouseup", "1", "sleep", "0.05"});
}

void Session::type(const std::string& utf8) {
    x_->map_keys(utf8);
    // The program sees the new map before the first key arrives.
    std::this_thread::sleep_for(100ms);
    // The "--" lets text that begins with a dash be typed. run_tool allows 10 s, and at 40 ms a
    // key about 250 characters use that up.
    x_->xdotool({"type", "--delay", "40", "--", utf8});
    std::this_thread::sleep_for(50ms);
}

void Session::press(const std::string& key) {
    x_->xdotool({"keydown", key, "sleep", "0.08", "keyup", key, "sleep", "0.05"});
}

void Session::park_pointer() {
    // The last pixel of the screen, counted from 0: 1399, 1299 for the default size.
    x_->xdotool({"mousemove", std::to_string(options_.screen_width - 1),
                 std::to_string(options_.screen_height - 1), "sleep", "0.05"});
}

}  // namespace orva::e2e
