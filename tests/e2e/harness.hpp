// The end-to-end harness: a private X server, the real program started from a
// fresh folder, input through XTest (xdotool) and the pixels that come out.
//
// Everything a Session starts it also ends: the program, the X server and the
// temporary folder go away in the destructor, and the children are tied to
// this process so that they die with it even if it is killed.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pixels.hpp"

namespace orva::e2e {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A child process: started with its own environment and working directory.
class Child {
  public:
    struct Spec {
        std::vector<std::string> argv = {};
        std::map<std::string, std::string> env = {};  // the whole environment
        std::filesystem::path cwd = {};
        std::filesystem::path stdout_file = {};  // empty: /dev/null
        std::filesystem::path stderr_file = {};  // empty: /dev/null
        int death_signal = 9;                    // sent to it when this process dies
        int pass_fd = -1;                        // handed to it as descriptor 3
    };
    explicit Child(const Spec& spec);
    ~Child();  // terminates it if it still runs
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    int pid() const { return pid_; }
    // The exit status once it has exited within `timeout`; -signal when killed
    // by a signal; nullopt when it is still running.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout);
    bool running();
    void terminate();  // SIGTERM, then SIGKILL after a grace period

  private:
    int pid_ = -1;
    std::optional<int> status_;
};

// Runs argv to completion (at most `timeout`) in the given environment; the
// exit status, or nullopt when it had to be killed.
std::optional<int> run_tool(const std::vector<std::string>& argv,
                            const std::map<std::string, std::string>& env,
                            std::chrono::milliseconds timeout = 10s);

// A fresh folder under the system's temporary directory, removed with all it
// holds when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Polls `condition` until it holds or `timeout` passes; true when it held.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                std::chrono::milliseconds step = 30ms);

struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
};

struct SizeHint {
    int width = 0, height = 0;
};

// Xvfb on a display number of its own, and a client connection to it.
class XServer {
  public:
    XServer(int width, int height);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& display_name() const { return name_; }
    // The environment a program on this display gets: DISPLAY, PATH, HOME,
    // a UTF-8 locale and nothing else.
    std::map<std::string, std::string> environment() const;

    // Merges "Xft.dpi: dpi" into the root window's resource database, as
    // `xrdb -merge` does; programs started afterwards read it at start.
    void set_dpi(int dpi);

    // The mapped top-level window of process `pid`, 0 when there is none.
    unsigned long window_of(int pid);
    std::string utf8_property(unsigned long window, const char* name);
    WindowGeometry geometry(unsigned long window);
    std::optional<SizeHint> min_size_hint(unsigned long window);
    // Puts every character of `utf8` outside ASCII on a key of its own (with
    // its capital on the shifted level), as a keyboard layout of the user's
    // language would. xdotool then types them with those keys instead of
    // remapping a spare key per character, which races with the program
    // reading the keyboard map.
    void map_keys(const std::string& utf8);
    // Gives the window the keyboard focus, as a window manager would on a click.
    void focus(unsigned long window);
    // The close request a window manager sends when the user closes a window.
    void send_delete_window(unsigned long window);
    Image grab(unsigned long window);
    // Runs xdotool with these arguments against this display.
    void xdotool(const std::vector<std::string>& args);

  private:
    std::unique_ptr<Child> server_;
    std::string name_;
    void* display_ = nullptr;  // Display*
    int width_, height_;
};

// One run of the program as a user starts it: its own X server, a copy of
// the binary in a fresh folder (so vault.bin lives there), started from a
// different working directory.
class Session {
  public:
    struct Options {
        int screen_width = 1400;
        int screen_height = 1300;
        int dpi = 0;  // 0: leave the server's resources alone
    };
    Session();
    explicit Session(const Options& options);
    ~Session();

    XServer& x() { return *x_; }
    unsigned long window() const { return window_; }
    const std::filesystem::path& app_dir() const { return app_dir_; }
    const std::filesystem::path& work_dir() const { return work_dir_; }
    std::filesystem::path vault() const { return app_dir_ / "vault.bin"; }
    Child& app() { return *app_; }
    std::string app_stderr() const;
    // All the program printed: standard output, then standard error.
    std::string app_output() const;

    Image grab() { return x_->grab(window_); }
    // Grabs until `condition` holds for a picture (5 s at most); the last
    // picture either way, and whether it held.
    std::pair<Image, bool> wait_for(const std::function<bool(const Image&)>& condition,
                                    std::chrono::milliseconds timeout = 5s);
    // Pointer and keyboard through XTest, as a person uses them: move, rest,
    // press, hold, release. Coordinates are window pixels.
    void click(int x, int y);
    void click(const Box& box) { click(box.center_x(), box.center_y()); }
    void type(const std::string& utf8);
    void press(const std::string& key);
    // Moves the pointer off the window so nothing shows as hovered.
    void park_pointer();
    // Rounds to the window's pixels: sizes in points times the content scale.
    int px(double points) const;
    double scale() const { return scale_; }

  private:
    TempDir root_;
    std::filesystem::path app_dir_, work_dir_;
    std::unique_ptr<XServer> x_;
    std::unique_ptr<Child> app_;
    unsigned long window_ = 0;
    double scale_ = 1.0;
    Options options_;
};

// The program under test, as built (set by the build).
std::filesystem::path built_program();

}  // namespace orva::e2e
