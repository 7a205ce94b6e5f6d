// Measures a window from outside, the same way for the program and for the
// bare baseline, so that scripts/measure compares like with like and the
// program carries no instrumentation of its own:
//
//   window_probe start LOG PROGRAM  starts PROGRAM (standard output and error
//       to LOG), prints "PID MAP_MS FRAME_MS" (from exec to the window's map
//       and to its first frame on screen), then waits for PROGRAM to end
//   window_probe motion PID SECONDS  moves the pointer over PID's window every
//       5 ms; prints "CPU_SECONDS FRAMES" until the frames stop
//   window_probe paste PID  gives PID's window the focus and presses Ctrl+V;
//       prints "FIRST_FRAME_MS CPU_SECONDS FRAMES" until the frames stop
//   window_probe close PID  asks PID's window to close, as a window manager
//
// A frame is counted as the X server's report of a drawing to the window
// (the Damage extension); the first frame on screen is the first picture of
// the window that is not all one colour, since before it the window shows
// its background alone. CPU is the process's time on a CPU from /proc, all its
// threads (Mesa's rasteriser threads among them) and reaped children included.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr double MOTION_INTERVAL = 0.005;
// Frames have stopped once none came for this long.
constexpr double QUIET_SECONDS = 0.5;

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void sleep_until(double when) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(when);
    t.tv_nsec = static_cast<long>((when - static_cast<double>(t.tv_sec)) * 1e9);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

int fail(const char* what) {
    std::fprintf(stderr, "window_probe: %s\n", what);
    return 1;
}

// The CPU time of process `pid` in seconds: the time on a CPU of each of its
// threads, from the scheduler's count in nanoseconds (/proc's user and system
// times come in 10 ms ticks, as coarse as a whole paste), plus the user and
// system time of the children it has reaped (the program's paste helper; in
// ticks, since the kernel keeps no finer figure of them). A thread that ends
// while it is measured takes its time with it; none does in what is measured.
double cpu_seconds(int pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    unsigned long long nanoseconds = 0;
    if (DIR* tasks = opendir((proc + "/task").c_str())) {
        while (const dirent* task = readdir(tasks)) {
            if (task->d_name[0] == '.') {
                continue;
            }
            std::ifstream schedstat(proc + "/task/" + task->d_name + "/schedstat");
            unsigned long long on_cpu = 0;
            if (schedstat >> on_cpu) {
                nanoseconds += on_cpu;
            }
        }
        closedir(tasks);
    }
    std::ifstream file(proc + "/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t end_of_name = stat.rfind(')');
    unsigned long long child_ticks = 0;
    if (end_of_name != std::string::npos) {
        std::istringstream fields(stat.substr(end_of_name + 2));
        std::string field;
        for (int i = 3; fields >> field; ++i) {  // field 3 is the state
            if (i == 16 || i == 17) {            // cutime, cstime
                child_ticks += std::stoull(field);
            }
            if (i == 17) {
                break;
            }
        }
    }
    return static_cast<double>(nanoseconds) * 1e-9 +
           static_cast<double>(child_ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long pid_of(Display* display, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (count == 1 && format == 32) {
            pid = *reinterpret_cast<long*>(data);
        }
        XFree(data);
    }
    return pid;
}

// The mapped top-level window of process `pid` (or its child in a window
// manager's frame), 0 when there is none.
Window window_of(Display* display, Window parent, long pid, int depth) {
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) {
        return 0;
    }
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
            attributes.map_state != IsViewable) {
            continue;
        }
        if (pid_of(display, children[i]) == pid) {
            found = children[i];
        } else if (depth > 0) {
            found = window_of(display, children[i], pid, depth - 1);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

// Whether the window's picture is all one colour (its background alone).
bool one_colour(Display* display, Window window) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        return true;
    }
    XImage* image =
        XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return true;
    }
    bool same = true;
    const unsigned long first = XGetPixel(image, 0, 0);
    for (int y = 0; y < attributes.height && same; y += 2) {
        for (int x = 0; x < attributes.width && same; x += 2) {
            same = XGetPixel(image, x, y) == first;
        }
    }
    XDestroyImage(image);
    return same;
}

int start(Display* display, const char* log, const char* program) {
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    const double exec_time = now();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int out = open(log, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(out, 1);
        dup2(out, 2);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    Window window = 0;
    double map_time = 0.0;
    while (window == 0 && now() - exec_time < 20.0) {
        if (XPending(display) == 0) {
            pollfd readable{ConnectionNumber(display), POLLIN, 0};
            poll(&readable, 1, 20);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && pid_of(display, event.xmap.window) == pid) {
            window = event.xmap.window;
            map_time = now();
        }
    }
    if (window == 0) {
        return fail("the window was not mapped within 20 s");
    }
    while (one_colour(display, window)) {
        if (now() - exec_time > 20.0) {
            return fail("no frame within 20 s of the map");
        }
        usleep(500);
    }
    const double frame_time = now();
    std::printf("%d %.1f %.1f\n", pid, (map_time - exec_time) * 1e3,
                (frame_time - exec_time) * 1e3);
    std::fflush(stdout);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Counts the drawings reported to the window until `until`, or until none
// came for QUIET_SECONDS when `until` is 0; the time of the first report.
struct FrameCount {
    long frames = 0;
    double first = 0.0;
};

class FrameCounter {
  public:
    FrameCounter(Display* display, Window window) : display_(display) {
        int error_base = 0;
        if (XDamageQueryExtension(display, &event_base_, &error_base) == 0) {
            return;
        }
        damage_ = XDamageCreate(display, window, XDamageReportRawRectangles);
        XSync(display, False);
    }
    bool ready() const { return damage_ != 0; }
    // Takes the reports waiting now.
    void take(FrameCount& count) {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != event_base_ + XDamageNotify) {
                continue;
            }
            const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
            if (!damage.more) {  // the last rectangle of one drawing
                if (count.frames++ == 0) {
                    count.first = now();
                }
                last_ = now();
            }
        }
    }
    // Takes reports until none came for QUIET_SECONDS (or `limit` passed).
    void until_quiet(FrameCount& count, double limit) {
        last_ = now();
        const double end = now() + limit;
        while (now() - last_ < QUIET_SECONDS && now() < end) {
            pollfd readable{ConnectionNumber(display_), POLLIN, 0};
            poll(&readable, 1, 10);
            take(count);
        }
    }

  private:
    Display* display_;
    int event_base_ = 0;
    Damage damage_ = 0;
    double last_ = 0.0;
};

int motion(Display* display, int pid, double seconds) {
    const Window window = window_of(display, DefaultRootWindow(display), pid, 1);
    if (window == 0) {
        return fail("no window of that process");
    }
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    FrameCounter counter(display, window);
    if (!counter.ready()) {
        return fail("the X server has no Damage extension");
    }
    FrameCount count;
    counter.until_quiet(count, 5.0);  // what came before the motion is not counted
    count = {};
    const double cpu_before = cpu_seconds(pid);
    const double begin = now();
    // Round and round an ellipse over the middle of the window, one turn a
    // second, so the pointer crosses the widgets there.
    for (long step = 0; MOTION_INTERVAL * static_cast<double>(step) < seconds; ++step) {
        const double t = MOTION_INTERVAL * static_cast<double>(step);
        const double angle = 2.0 * M_PI * t;
        const int px =
            x + attributes.width / 2 + static_cast<int>(0.35 * attributes.width * std::cos(angle));
        const int py = y + attributes.height / 2 +
                       static_cast<int>(0.35 * attributes.height * std::sin(angle));
        XTestFakeMotionEvent(display, -1, px, py, CurrentTime);
        XFlush(display);
        counter.take(count);
        sleep_until(begin + t + MOTION_INTERVAL);
    }
    counter.until_quiet(count, 10.0);
    std::printf("%.3f %ld\n", cpu_seconds(pid) - cpu_before, count.frames);
    return 0;
}

int paste(Display* display, int pid) {
    const Window window = window_of(display, DefaultRootWindow(display), pid, 1);
    if (window == 0) {
        return fail("no window of that process");
    }
    FrameCounter counter(display, window);
    if (!counter.ready()) {
        return fail("the X server has no Damage extension");
    }
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    FrameCount count;
    counter.until_quiet(count, 5.0);
    count = {};
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode v = XKeysymToKeycode(display, XK_v);
    const double cpu_before = cpu_seconds(pid);
    const double pressed = now();
    XTestFakeKeyEvent(display, control, True, CurrentTime);
    XTestFakeKeyEvent(display, v, True, CurrentTime);
    XTestFakeKeyEvent(display, v, False, 20);
    XTestFakeKeyEvent(display, control, False, 20);
    XFlush(display);
    counter.until_quiet(count, 30.0);
    if (count.frames == 0) {
        return fail("no frame after the paste");
    }
    std::printf("%.1f %.3f %ld\n", (count.first - pressed) * 1e3, cpu_seconds(pid) - cpu_before,
                count.frames);
    return 0;
}

int close_window(Display* display, int pid) {
    const Window window = window_of(display, DefaultRootWindow(display), pid, 1);
    if (window == 0) {
        return fail("no window of that process");
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return fail("no X display");
    }
    const std::string command = argc > 1 ? argv[1] : "";
    int status = 2;
    if (command == "start" && argc == 4) {
        status = start(display, argv[2], argv[3]);
    } else if (command == "motion" && argc == 4) {
        status = motion(display, std::atoi(argv[2]), std::atof(argv[3]));
    } else if (command == "paste" && argc == 3) {
        status = paste(display, std::atoi(argv[2]));
    } else if (command == "close" && argc == 3) {
        status = close_window(display, std::atoi(argv[2]));
    } else {
        std::fprintf(stderr,
                     "usage: window_probe start LOG PROGRAM | motion PID SECONDS | paste PID | "
                     "close PID\n");
    }
    XCloseDisplay(display);
    return status;
}
