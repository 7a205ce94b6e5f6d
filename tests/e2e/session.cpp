/*
 * Starts a private X server, openbox if asked, then the program, and drives its window with
 * synthetic input. The constructor's order matters: the environment comes from the server, the
 * window is looked up by the program's pid, and the first wait_for grabs that window. Afterwards
 * input goes out through xdotool and results come back as pictures, which wait_for polls until a
 * condition holds. A failed wait during the start throws std::runtime_error with the captured
 * stderr.
 */
#include "session.hpp"

#include <signal.h>

#include <stdexcept>
#include <thread>

#include "files.hpp"
#include "keyboard.hpp"
#include "screen.hpp"

namespace orva::e2e {

namespace fs = std::filesystem;

fs::path built_program() {
    return ORVA_PROGRAM;
}

Session::Session() : Session(Options{}) {}

Session::Session(const Options& options) {
    work_dir_ = root_.path() / "elsewhere";
    fs::create_directories(work_dir_);
    if (options.app_folder.empty()) {
        app_dir_ = root_.path() / "app";
        fs::create_directories(app_dir_);
        fs::copy_file(built_program(), app_dir_ / "orva");
    } else {
        app_dir_ = options.app_folder;
    }

    x_ = std::make_unique<XServer>(options.screen_width, options.screen_height);
    if (options.dpi > 0) {
        x_->set_dpi(options.dpi);
        // 96 dpi counts as scale 1, so 144 gives 1.5 and 192 gives 2. The server gets its dpi
        // before the program starts.
        scale_ = options.dpi / 96.0;
    }
    auto env = x_->environment();
    env["HOME"] = root_.path().string();
    if (options.window_manager) {
        // Its own configuration is Debian's (/etc/xdg/openbox), as for a new user.
        window_manager_ = std::make_unique<Child>(Child::Spec{
            .argv = {"openbox"},
            .env = env,
            .cwd = root_.path(),
            .stderr_file = root_.path() / "openbox.stderr",
            .death_signal = SIGTERM,
        });
        // Also stops waiting when openbox exits, so a failed start is reported at once; the second
        // running() check tells that case from success.
        if (!wait_until([&] { return x_->has_window_manager() || !window_manager_->running(); },
                        15s) ||
            !window_manager_->running()) {
            throw std::runtime_error("openbox did not start (package openbox): " +
                                     test::read_text(root_.path() / "openbox.stderr"));
        }
    }
    std::vector<std::string> command = options.command;
    if (command.empty()) {
        command = {(app_dir_ / "orva").string()};
    }
    app_ = std::make_unique<Child>(Child::Spec{
        .argv = command,
        .env = env,
        .cwd = work_dir_,
        .stdout_file = root_.path() / "orva.stdout",
        .stderr_file = root_.path() / "orva.stderr",
    });
    const bool shown = wait_until(
        [&] {
            window_ = x_->window_of(app_->pid());
            return window_ != 0 || !app_->running();
        },
        15s);
    // The wait also ends when the program exits, so shown alone does not prove there is a window.
    if (!shown || window_ == 0) {
        throw std::runtime_error("the window did not appear; stderr: " + app_stderr());
    }
    if (!window_manager_) {
        // No window manager runs here: give the window the focus as one would.
        x_->focus(window_);
    }
    park_pointer();
    const auto [first, drawn] = wait_for(
        [](const Image& img) { return img.width() > 0 && near(img.at(1, 1), PANEL_FILL); }, 15s);
    if (!drawn) {
        throw std::runtime_error("the window shows no panel; stderr: " + app_stderr());
    }
}

// Clients end before the server they are connected to. If the constructor throws, this body does
// not run, but the members' reverse declaration order gives the same sequence.
Session::~Session() {
    app_.reset();
    window_manager_.reset();
    x_.reset();
}

std::string Session::app_stderr() const {
    return test::read_text(root_.path() / "orva.stderr");
}

std::string Session::app_output() const {
    return test::read_text(root_.path() / "orva.stdout") + app_stderr();
}

Image Session::grab() {
    return e2e::grab(*x_, window_);
}

// On a timeout the picture returned is the last one that failed the condition. A condition that is
// false throughout makes this a pause of the given length.
std::pair<Image, bool> Session::wait_for(const std::function<bool(const Image&)>& condition,
                                         std::chrono::milliseconds timeout) {
    Image last;
    const bool held = wait_until(
        [&] {
            last = grab();
            return condition(last);
        },
        timeout);
    return {std::move(last), held};
}

// Adding a half before the cast rounds sizes of zero or more to the nearest pixel: 13 points at
// scale 1.5 is 19.5, which becomes 20.
int Session::px(double points) const {
    return static_cast<int>(points * scale_ + 0.5);
}

// The window's place is asked anew for each click, as it may have moved: with the window at (100,
// 50), a click at (20, 30) lands on (120, 80).
void Session::click(int x, int y) {
    const WindowGeometry g = x_->geometry(window_);
    x_->xdotool({"mousemove", std::to_string(g.x + x), std::to_string(g.y + y), "sleep", "0.08",
                 "mousedown", "1", "sleep", "0.08", "mouseup", "1", "sleep", "0.05"});
}

void Session::type(const std::string& utf8) {
    map_keys(*x_, utf8);
    // The program sees the new map before the first key arrives.
    std::this_thread::sleep_for(100ms);
    // The "--" ends xdotool's options, so text starting with a dash is typed, not parsed.
    x_->xdotool({"type", "--delay", "40", "--", utf8});
    std::this_thread::sleep_for(50ms);
}

void Session::press(const std::string& key) {
    x_->xdotool({"keydown", key, "sleep", "0.08", "keyup", key, "sleep", "0.05"});
}

void Session::park_pointer() {
    x_->xdotool({"mousemove", std::to_string(x_->width() - 1), std::to_string(x_->height() - 1),
                 "sleep", "0.05"});
}

}  // namespace orva::e2e
