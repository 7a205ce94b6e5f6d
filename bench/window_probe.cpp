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
//       prints "FIRST_FRAME_MS CPU_SECONDS FRAMES HELPER_MS" until the frames
//       stop (HELPER_MS: the CPU of the children it ran meanwhile, included)
//   window_probe keys PID RHYTHM COUNT Y  types COUNT characters into the
//       focused field whose middle row is Y, RHYTHM "isolated" (one key, then
//       quiet), "random" (a press every 60-200 ms, held 40 ms) or "steady"
//       (10 a second, held 80 ms); prints the milliseconds from each press to
//       the first picture whose band of rows Y-7..Y+7 changed ("miss": none in
//       500 ms)
//   window_probe hover PID X EDGE SECONDS  moves the pointer every 5 ms up
//       and down column X across EDGE, the row below the bottom edge of a
//       widget that highlights under the pointer; prints the milliseconds from
//       each crossing to the first picture in which the widget's pixels above
//       EDGE changed
//   window_probe outcome PID KEY R G B  presses KEY (an X keysym name) and
//       prints the milliseconds to the first picture that holds the colour
//       R G B somewhere, and the number of pictures drawn before it
//   window_probe close PID  asks PID's window to close, as a window manager
//
// A frame is counted as the X server's report of a drawing to the window
// (the Damage extension); the first frame on screen is the first picture of
// the window that holds more than one colour, since before it the window shows
// the one colour the X server fills it with at the map. CPU is the process's
// time on a CPU in nanoseconds from /proc, all its threads (Mesa's rasteriser
// threads among them) and the children it runs while it is measured.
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

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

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

// The whole of a small /proc file, empty when it cannot be read (a process
// that ends while it is read makes read() fail, which iostreams would throw).
std::string read_small(const std::string& path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return text;
    }
    char buffer[1024];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return text;
}

// The time on a CPU of every thread of process `pid`, in seconds, from the
// scheduler's count in nanoseconds (/proc's user and system times come in
// 10 ms ticks, as coarse as a whole paste). 0 once the process is gone.
double threads_seconds(int pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    unsigned long long nanoseconds = 0;
    if (DIR* tasks = opendir((proc + "/task").c_str())) {
        while (const dirent* task = readdir(tasks)) {
            if (task->d_name[0] == '.') {
                continue;
            }
            nanoseconds += std::strtoull(
                read_small(proc + "/task/" + task->d_name + "/schedstat").c_str(), nullptr, 10);
        }
        closedir(tasks);
    }
    return static_cast<double>(nanoseconds) * 1e-9;
}

long last_pid() {
    return std::strtol(read_small("/proc/sys/kernel/ns_last_pid").c_str(), nullptr, 10);
}

long parent_of(long pid) {
    const std::string stat = read_small("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t end_of_name = stat.rfind(')');
    if (end_of_name == std::string::npos) {
        return -1;
    }
    std::istringstream fields(stat.substr(end_of_name + 2));
    std::string state;
    long parent = -1;
    fields >> state >> parent;
    return parent;
}

// The CPU a process spends from the meter's start: its threads', and that of
// the children it starts meanwhile (the program's paste helper). The kernel
// keeps a reaped child's time only in 10 ms ticks (a 9 ms helper counts 0),
// so each child is read in nanoseconds while it lives, down to its zombie,
// as often as poll() is called; what it spends after the last read before
// it is reaped is lost (0.25 ms at most at the rate the probe polls).
class CpuMeter {
  public:
    explicit CpuMeter(int pid) : pid_(pid), start_(threads_seconds(pid)), seen_(last_pid()) {}
    void poll() {
        const long newest = last_pid();
        for (long candidate = seen_ + 1; candidate <= newest; ++candidate) {
            if (parent_of(candidate) == pid_) {
                children_.push_back({candidate, 0.0});
            }
        }
        seen_ = std::max(seen_, newest);
        for (Child& child : children_) {
            const double spent = threads_seconds(static_cast<int>(child.pid));
            child.seconds = std::max(child.seconds, spent);
        }
    }
    double children_seconds() const {
        double sum = 0.0;
        for (const Child& child : children_) {
            sum += child.seconds;
        }
        return sum;
    }
    double seconds() {
        poll();
        return threads_seconds(pid_) - start_ + children_seconds();
    }

  private:
    struct Child {
        long pid;
        double seconds;
    };
    int pid_;
    double start_;
    long seen_;
    std::vector<Child> children_;
};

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

// Whether the window's picture is all one colour: the fill the X server gives
// it at the map (or black), before the program has drawn anything. Every
// pixel is read: a frame of content holds at least its text in another colour.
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
    for (int y = 0; y < attributes.height && same; ++y) {
        for (int x = 0; x < attributes.width && same; ++x) {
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

// Counts the drawings reported to the window; the time of the first report
// and of the last.
struct FrameCount {
    long frames = 0;
    double first = 0.0;
    double last = 0.0;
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
    // Takes the reports waiting now; true when a drawing ended among them.
    bool take(FrameCount& count) {
        bool drawn = false;
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != event_base_ + XDamageNotify) {
                continue;
            }
            const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
            if (!damage.more) {  // the last rectangle of one drawing
                const double at = now();
                if (count.frames++ == 0) {
                    count.first = at;
                }
                count.last = at;
                drawn = true;
            }
        }
        return drawn;
    }
    // Takes reports until `until` (a CLOCK_MONOTONIC time), waking at least
    // every `step` seconds to call `tick`. True when a drawing ended.
    template <typename Tick>
    bool wait_until(FrameCount& count, double until, double step, Tick&& tick) {
        bool drawn = take(count);
        for (double t = now(); t < until && !drawn; t = now()) {
            pollfd readable{ConnectionNumber(display_), POLLIN, 0};
            const double wait = std::min(until - t, step);
            timespec timeout{0, static_cast<long>(wait * 1e9)};
            ppoll(&readable, 1, &timeout, nullptr);
            tick();
            drawn = take(count);
        }
        return drawn;
    }
    // Takes reports until none came for QUIET_SECONDS (or `limit` passed),
    // calling `tick` every `step` seconds meanwhile.
    template <typename Tick>
    void until_quiet(FrameCount& count, double limit, double step, Tick&& tick) {
        double last = now();
        const double end = last + limit;
        while (now() - last < QUIET_SECONDS && now() < end) {
            if (wait_until(count, std::min(end, last + QUIET_SECONDS), step, tick)) {
                last = count.last;
            }
        }
    }
    void until_quiet(FrameCount& count, double limit) {
        until_quiet(count, limit, 0.01, [] {});
    }

  private:
    Display* display_;
    int event_base_ = 0;
    Damage damage_ = 0;
};

// A rectangle of the window's picture, to tell whether it changed.
struct Region {
    int x = 0, y = 0, width = 0, height = 0;
};

std::string picture_of(Display* display, Window window, const Region& region) {
    XImage* image =
        XGetImage(display, window, region.x, region.y, static_cast<unsigned>(region.width),
                  static_cast<unsigned>(region.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return {};
    }
    std::string pixels(image->data, static_cast<std::size_t>(image->bytes_per_line) *
                                        static_cast<std::size_t>(image->height));
    XDestroyImage(image);
    return pixels;
}

// The window of `pid` with its place on the screen and its size.
struct Target {
    Window window = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

bool find_target(Display* display, int pid, Target& target) {
    target.window = window_of(display, DefaultRootWindow(display), pid, 1);
    if (target.window == 0) {
        return false;
    }
    XWindowAttributes attributes;
    XGetWindowAttributes(display, target.window, &attributes);
    target.width = attributes.width;
    target.height = attributes.height;
    Window child = 0;
    XTranslateCoordinates(display, target.window, DefaultRootWindow(display), 0, 0, &target.x,
                          &target.y, &child);
    return true;
}

// A window of the process and the counter of its frames, or why there is
// none: what every measurement of a window starts with.
struct Watched {
    Target target;
    std::optional<FrameCounter> counter;
    const char* failure = nullptr;
};

Watched watch_window(Display* display, int pid) {
    Watched watched;
    if (!find_target(display, pid, watched.target)) {
        watched.failure = "no window of that process";
        return watched;
    }
    watched.counter.emplace(display, watched.target.window);
    if (!watched.counter->ready()) {
        watched.failure = "the X server has no Damage extension";
    }
    return watched;
}

int motion(Display* display, int pid, double seconds) {
    Watched watched = watch_window(display, pid);
    if (watched.failure != nullptr) {
        return fail(watched.failure);
    }
    const Target& target = watched.target;
    FrameCounter& counter = *watched.counter;
    FrameCount count;
    counter.until_quiet(count, 5.0);  // what came before the motion is not counted
    count = {};
    CpuMeter cpu(pid);
    const double begin = now();
    // Round and round an ellipse over the middle of the window, one turn a
    // second, so the pointer crosses the widgets there.
    for (long step = 0; MOTION_INTERVAL * static_cast<double>(step) < seconds; ++step) {
        const double t = MOTION_INTERVAL * static_cast<double>(step);
        const double angle = 2.0 * M_PI * t;
        const int px =
            target.x + target.width / 2 + static_cast<int>(0.35 * target.width * std::cos(angle));
        const int py =
            target.y + target.height / 2 + static_cast<int>(0.35 * target.height * std::sin(angle));
        XTestFakeMotionEvent(display, -1, px, py, CurrentTime);
        XFlush(display);
        counter.take(count);
        sleep_until(begin + t + MOTION_INTERVAL);
    }
    counter.until_quiet(count, 10.0);
    std::printf("%.3f %ld\n", cpu.seconds(), count.frames);
    return 0;
}

// How often the paste's CPU meter reads the helper while it runs.
constexpr double HELPER_POLL_SECONDS = 0.00025;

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
    CpuMeter cpu(pid);
    const double pressed = now();
    XTestFakeKeyEvent(display, control, True, CurrentTime);
    XTestFakeKeyEvent(display, v, True, CurrentTime);
    XTestFakeKeyEvent(display, v, False, 20);
    XTestFakeKeyEvent(display, control, False, 20);
    XFlush(display);
    counter.until_quiet(count, 30.0, HELPER_POLL_SECONDS, [&] { cpu.poll(); });
    if (count.frames == 0) {
        return fail("no frame after the paste");
    }
    const double spent = cpu.seconds();
    std::printf("%.1f %.4f %ld %.2f\n", (count.first - pressed) * 1e3, spent, count.frames,
                cpu.children_seconds() * 1e3);
    return 0;
}

// A picture that shows what an input asked for: the drawing after `sent`
// whose `region` differs from `before`, waited for until `limit` seconds
// after `sent`. Milliseconds from `sent` to the report of that drawing, or a
// negative number when none came.
template <typename Between>
double shown_after(Display* display, const Target& target, FrameCounter& counter,
                   const Region& region, const std::string& before, double sent, double limit,
                   Between&& between) {
    FrameCount count;
    while (now() < sent + limit) {
        if (!counter.wait_until(count, sent + limit, 0.001, between)) {
            continue;
        }
        const double drawn = count.last;
        if (picture_of(display, target.window, region) != before) {
            return (drawn - sent) * 1e3;
        }
    }
    return -1.0;
}

void print_latencies(const std::vector<double>& latencies) {
    for (std::size_t i = 0; i < latencies.size(); ++i) {
        if (latencies[i] < 0) {
            std::printf("%smiss", i ? " " : "");
        } else {
            std::printf("%s%.2f", i ? " " : "", latencies[i]);
        }
    }
    std::printf("\n");
}

int keys(Display* display, int pid, const std::string& rhythm, int presses, int row) {
    const bool isolated = rhythm == "isolated";
    const bool steady = rhythm == "steady";
    if (!isolated && !steady && rhythm != "random") {
        return fail("the rhythm is isolated, random or steady");
    }
    Watched watched = watch_window(display, pid);
    if (watched.failure != nullptr) {
        return fail(watched.failure);
    }
    const Target& target = watched.target;
    FrameCounter& counter = *watched.counter;
    XSetInputFocus(display, target.window, RevertToParent, CurrentTime);
    XSync(display, False);
    FrameCount count;
    counter.until_quiet(count, 5.0);
    const Region band{0, std::max(row - 7, 0), target.width, 15};
    const KeyCode key = XKeysymToKeycode(display, XK_a);
    std::mt19937 random(25);
    std::uniform_real_distribution<double> interval(0.060, 0.200);
    std::vector<double> latencies;
    double press = now() + 0.05;
    for (int i = 0; i < presses; ++i) {
        const double hold = steady ? 0.080 : isolated ? 0.080 : 0.040;
        const double next = isolated ? 0.0 : press + (steady ? 0.100 : interval(random));
        const std::string before = picture_of(display, target.window, band);
        sleep_until(press);
        const double sent = now();
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XFlush(display);
        bool released = false;
        const auto release_when_due = [&] {
            if (!released && now() >= sent + hold) {
                XTestFakeKeyEvent(display, key, False, CurrentTime);
                XFlush(display);
                released = true;
            }
        };
        latencies.push_back(shown_after(display, target, counter, band, before, sent,
                                        isolated ? 0.5 : std::max(next - sent - 0.001, 0.001),
                                        release_when_due));
        while (!released) {
            sleep_until(sent + hold);
            release_when_due();
        }
        if (isolated) {
            counter.until_quiet(count, 5.0);
            press = now() + 0.05;
        } else {
            press = std::max(next, now());
        }
    }
    print_latencies(latencies);
    return 0;
}

int hover(Display* display, int pid, int column, int edge, double seconds) {
    Watched watched = watch_window(display, pid);
    if (watched.failure != nullptr) {
        return fail(watched.failure);
    }
    const Target& target = watched.target;
    FrameCounter& counter = *watched.counter;
    // Up and down column `column` across `edge`, the bottom edge of the widget,
    // every 5 ms: 4 pixels a step over the 40 pixels below it, 1 a step over
    // the 12 inside it, so a crossing's frames land before the next one.
    constexpr int BELOW = 40;
    constexpr int INSIDE = 12;
    const Region widget{column - 12, edge - 8, 24, 6};
    int y = edge + BELOW;
    int direction = -1;
    const auto move_to = [&](int to) {
        XTestFakeMotionEvent(display, -1, target.x + column, target.y + to, CurrentTime);
        XFlush(display);
    };
    const auto next_y = [&] {
        const int step = (direction < 0 ? y - 1 : y) < edge ? 1 : 4;
        int to = y + direction * step;
        if (to <= edge - INSIDE || to >= edge + BELOW) {
            direction = -direction;
        }
        return std::clamp(to, edge - INSIDE, edge + BELOW);
    };
    FrameCount count;
    move_to(y);
    counter.until_quiet(count, 5.0);
    std::vector<double> latencies;
    double tick = now();
    const double end = tick + seconds;
    const auto step = [&] {
        tick += MOTION_INTERVAL;
        y = next_y();
        move_to(y);
    };
    while (now() < end) {
        const int saved_y = y;
        const int saved_direction = direction;
        const int to = next_y();
        y = saved_y;
        direction = saved_direction;
        const bool crossing = (y < edge) != (to < edge);
        if (!crossing) {
            sleep_until(tick + MOTION_INTERVAL);
            step();
            counter.take(count);
            continue;
        }
        const std::string before = picture_of(display, target.window, widget);
        sleep_until(tick + MOTION_INTERVAL);
        step();
        const double sent = now();
        latencies.push_back(shown_after(display, target, counter, widget, before, sent, 0.5, [&] {
            if (now() >= tick + MOTION_INTERVAL) {
                step();
            }
        }));
    }
    print_latencies(latencies);
    return 0;
}

// Whether the window's picture holds the colour anywhere.
bool holds_colour(Display* display, const Target& target, unsigned long red, unsigned long green,
                  unsigned long blue) {
    XImage* image = XGetImage(display, target.window, 0, 0, static_cast<unsigned>(target.width),
                              static_cast<unsigned>(target.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return false;
    }
    bool found = false;
    for (int y = 0; y < target.height && !found; ++y) {
        for (int x = 0; x < target.width && !found; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            found = ((pixel & image->red_mask) >> 16) == red &&
                    ((pixel & image->green_mask) >> 8) == green &&
                    (pixel & image->blue_mask) == blue;
        }
    }
    XDestroyImage(image);
    return found;
}

int outcome(Display* display, int pid, const char* key_name, int red, int green, int blue) {
    Watched watched = watch_window(display, pid);
    if (watched.failure != nullptr) {
        return fail(watched.failure);
    }
    const Target& target = watched.target;
    FrameCounter& counter = *watched.counter;
    const KeySym symbol = XStringToKeysym(key_name);
    if (symbol == NoSymbol) {
        return fail("no such key");
    }
    const KeyCode key = XKeysymToKeycode(display, symbol);
    XSetInputFocus(display, target.window, RevertToParent, CurrentTime);
    XSync(display, False);
    FrameCount count;
    counter.until_quiet(count, 5.0);
    count = {};
    if (holds_colour(display, target, red, green, blue)) {
        return fail("the colour is on screen before the key");
    }
    const double sent = now();
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, 30);
    XFlush(display);
    while (now() < sent + 10.0) {
        if (!counter.wait_until(count, sent + 10.0, 0.01, [] {})) {
            continue;
        }
        const double drawn = count.last;
        if (holds_colour(display, target, red, green, blue)) {
            std::printf("%.2f %ld\n", (drawn - sent) * 1e3, count.frames - 1);
            return 0;
        }
    }
    return fail("the colour did not show within 10 s");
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
    } else if (command == "keys" && argc == 6) {
        status = keys(display, std::atoi(argv[2]), argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
    } else if (command == "hover" && argc == 6) {
        status = hover(display, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                       std::atof(argv[5]));
    } else if (command == "outcome" && argc == 7) {
        status = outcome(display, std::atoi(argv[2]), argv[3], std::atoi(argv[4]),
                         std::atoi(argv[5]), std::atoi(argv[6]));
    } else if (command == "close" && argc == 3) {
        status = close_window(display, std::atoi(argv[2]));
    } else {
        std::fprintf(stderr,
                     "usage: window_probe start LOG PROGRAM | motion PID SECONDS | paste PID | "
                     "keys PID isolated|random|steady COUNT ROW | hover PID X EDGE SECONDS | "
                     "outcome PID KEY R G B | close PID\n");
    }
    XCloseDisplay(display);
    return status;
}
