// The program under test, run as a user runs it: a copy of the built binary
// in a fresh folder (so vault.bin lives there), started from another working
// directory on a private X server, and driven through XTest (xdotool) with
// the pointer and the keyboard.
//
// Everything a Session starts it also ends: the program, the X server and the
// folder go away in the destructor.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pixels.hpp"
#include "process.hpp"
#include "temp_dir.hpp"
#include "x_server.hpp"

namespace orva::e2e {

// The program under test, as built (set by the build).
std::filesystem::path built_program();

class Session {
  public:
    struct Options {
        int screen_width = 1400;
        int screen_height = 1300;
        int dpi = 0;  // 0: leave the server's resources alone
        // openbox manages the windows, as on a desktop: it frames, places and
        // focuses the program's window. Without one the session focuses it.
        bool window_manager = false;
        // The folder the program runs from, already holding orva (an unpacked
        // bundle); empty: a copy of the built program in a fresh folder.
        std::filesystem::path app_folder = {};
        // The command that starts the program, as a launcher or a wrapper
        // runs it; empty: the orva in the program's folder, alone.
        std::vector<std::string> command = {};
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

    Image grab();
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
    test::TempDir root_;
    std::filesystem::path app_dir_, work_dir_;
    std::unique_ptr<XServer> x_;
    std::unique_ptr<Child> window_manager_;
    std::unique_ptr<Child> app_;
    unsigned long window_ = 0;
    double scale_ = 1.0;
};

}  // namespace orva::e2e
