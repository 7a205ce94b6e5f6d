// The window as a native Wayland client: built against GLFW 3.4, which
// chooses the window system itself, under a headless sway (no X server, no
// XWayland, DISPLAY unset), typed to only through the compositor's keyboard.
// GLFW 3.3.8 has no Wayland: there the tests are skipped.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "files.hpp"
#include "pixels.hpp"
#include "process.hpp"
#include "session.hpp"
#include "temp_dir.hpp"
#include "vaults.hpp"
#include "window_view.hpp"
#include "x_server.hpp"

namespace orva::e2e {
namespace {

namespace fs = std::filesystem;

constexpr bool GLFW_HAS_WAYLAND = GLFW_VERSION_MAJOR > 3 ||
                                  (GLFW_VERSION_MAJOR == 3 && GLFW_VERSION_MINOR >= 4);
const std::string TITLE = "ORVA \xE2\x80\x94 safe, not a gate";

// What sway says of the window: its shell ("xdg_shell" for a Wayland client,
// "xwayland" for an X11 one) and the place of its content on the output.
struct Toplevel {
    std::string shell;
    int x = 0, y = 0, width = 0, height = 0;
};

// Reads a binary PPM (P6, 255), as grim -t ppm writes it.
Image read_ppm(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, max = 0;
    in >> magic >> width >> height >> max;
    in.get();
    if (magic != "P6" || max != 255 || width <= 0 || height <= 0) {
        return {};
    }
    Image img(width, height);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        in.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(row.size()));
        for (int x = 0; x < width; ++x) {
            const std::size_t at = static_cast<std::size_t>(x) * 3;
            img.set(x, y, {row[at], row[at + 1], row[at + 2]});
        }
    }
    return in ? img : Image{};
}

Image crop(const Image& img, int x, int y, int width, int height) {
    Image out(width, height);
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            out.set(i, j, img.at(x + i, y + j));
        }
    }
    return out;
}

// A headless sway with the program started in it, on an output of `scale`.
class WaylandSession {
  public:
    // `extra`: more of the program's environment (a DISPLAY beside it).
    // `bundle`: run the program of this unpacked bundle folder instead of a
    // copy of the build's.
    explicit WaylandSession(int scale, std::map<std::string, std::string> extra = {},
                            fs::path bundle = {})
        : extra_(std::move(extra)) {
        fs::create_directories(runtime_dir());
        fs::permissions(runtime_dir(), fs::perms::owner_all);
        fs::create_directories(app_dir());
        const fs::path config = root_.path() / "sway.config";
        // 1280 x 1024 points whatever the scale, room for the window.
        std::ofstream(config) << "output HEADLESS-1 resolution " << 1280 * scale << "x"
                              << 1024 * scale << " scale " << scale << "\n"
                              << "for_window [title=\"^ORVA\"] floating enable\n"
                              << "xwayland disable\n";
        std::map<std::string, std::string> env = base_environment();
        env["WLR_BACKENDS"] = "headless";
        env["WLR_RENDERER"] = "pixman";
        env["WLR_LIBINPUT_NO_DEVICES"] = "1";
        std::vector<std::string> argv = {"sway", "-c", config.string()};
        if (::geteuid() == 0) {
            // sway 1.7 (Debian 12) refuses to run as root: it runs as nobody,
            // in a runtime folder of its own, which root's clients still reach.
            argv.insert(argv.begin(),
                        {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
            fs::permissions(root_.path(), fs::perms::others_exec, fs::perm_options::add);
            if (::chown(runtime_dir().c_str(), 65534, 65534) != 0) {
                throw std::runtime_error("cannot give the runtime folder to nobody");
            }
        }
        sway_.emplace(Child::Spec{.argv = argv,
                                  .env = env,
                                  .cwd = root_.path(),
                                  .stderr_file = root_.path() / "sway.stderr",
                                  .death_signal = 15});
        if (!wait_until([&] { return fs::exists(runtime_dir() / "wayland-1"); }, 10s)) {
            throw std::runtime_error("sway did not start: " +
                                     test::read_text(root_.path() / "sway.stderr"));
        }
        if (!bundle.empty()) {
            app_dir_ = bundle;
        } else {
            fs::copy_file(built_program(), app_dir() / "orva");
        }
        app_.emplace(Child::Spec{.argv = {(app_dir() / "orva").string()},
                                 .env = client_environment(),
                                 .cwd = root_.path(),
                                 .stderr_file = root_.path() / "orva.stderr"});
    }

    // The window once sway shows it with the keyboard focus (keys typed
    // before it has the focus go elsewhere), or nullopt after 15 s.
    std::optional<Toplevel> toplevel() {
        std::optional<Toplevel> found;
        wait_until(
            [&] {
                found = read_toplevel();
                return found.has_value() || !app_->running();
            },
            15s, 100ms);
        return found;
    }

    // A screenshot of the whole output, in its pixels.
    Image screenshot() {
        const fs::path file = root_.path() / "screen.ppm";
        fs::remove(file);
        if (run_tool({"grim", "-t", "ppm", file.string()}, client_environment()) != 0) {
            return {};
        }
        return read_ppm(file);
    }

    // Types through the compositor's keyboard (wayland_keyboard's steps).
    bool type(const std::vector<std::string>& steps) {
        std::vector<std::string> argv = {ORVA_WAYLAND_KEYBOARD};
        argv.insert(argv.end(), steps.begin(), steps.end());
        return run_tool(argv, client_environment(), 30s) == 0;
    }

    fs::path vault() const { return app_dir() / "vault.bin"; }
    Child& app() { return *app_; }
    std::string app_stderr() const { return test::read_text(root_.path() / "orva.stderr"); }

    // The independent checker's verdict on vault.bin under `code`: 0 opens,
    // 1 does not, 3 the salt holds a NUL byte (it cannot check that one).
    int check(const std::string& code) {
        const fs::path code_file = root_.path() / "code";
        std::ofstream(code_file) << code;
        const std::optional<int> status =
            run_tool({"sh", "-c", "exec /usr/bin/python3 \"$0\" open \"$1\" <\"$2\"",
                      ORVA_INDEPENDENT_CHECK, vault().string(), code_file.string()},
                     base_environment(), 30s);
        return status.value_or(-1);
    }

  private:
    fs::path runtime_dir() const { return root_.path() / "xdg"; }
    fs::path app_dir() const { return app_dir_.empty() ? root_.path() / "app" : app_dir_; }

    std::map<std::string, std::string> base_environment() const {
        return {{"PATH", "/usr/bin:/bin"},
                {"HOME", root_.path().string()},
                {"LANG", "C.UTF-8"},
                {"XDG_RUNTIME_DIR", runtime_dir().string()}};
    }
    // No DISPLAY: the window can only be a Wayland client.
    std::map<std::string, std::string> client_environment() const {
        std::map<std::string, std::string> env = base_environment();
        env["WAYLAND_DISPLAY"] = "wayland-1";
        env.insert(extra_.begin(), extra_.end());
        return env;
    }

    std::optional<Toplevel> read_toplevel() {
        const fs::path out = root_.path() / "toplevel.txt";
        fs::remove(out);
        // sway's tree as JSON; the window's node by its title.
        const std::string script =
            "import json, sys\n"
            "def walk(n):\n"
            "    yield n\n"
            "    for c in n.get('nodes', []) + n.get('floating_nodes', []):\n"
            "        yield from walk(c)\n"
            "for n in walk(json.load(sys.stdin)):\n"
            "    if n.get('name') == sys.argv[1] and 'shell' in n and n.get('focused'):\n"
            "        r, w = n['rect'], n['window_rect']\n"
            "        print(n['shell'], r['x'] + w['x'], r['y'] + w['y'], w['width'], "
            "w['height'])\n";
        std::map<std::string, std::string> env = client_environment();
        const std::optional<int> status = run_tool(
            {"sh", "-c",
             "swaymsg -s \"$(ls \"$XDG_RUNTIME_DIR\"/sway-ipc.*.sock | head -n 1)\" -t get_tree "
             "| /usr/bin/python3 -c \"$0\" \"$1\" >\"$2\"",
             script, TITLE, out.string()},
            env);
        std::istringstream line(test::read_text(out));
        Toplevel t;
        if (status != 0 || !(line >> t.shell >> t.x >> t.y >> t.width >> t.height)) {
            return std::nullopt;
        }
        return t;
    }

    std::map<std::string, std::string> extra_;
    fs::path app_dir_;
    test::TempDir root_;
    std::optional<Child> sway_;
    std::optional<Child> app_;
};

class Wayland : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!GLFW_HAS_WAYLAND) {
            GTEST_SKIP() << "GLFW " << GLFW_VERSION_MAJOR << "." << GLFW_VERSION_MINOR
                         << " has no Wayland platform";
        }
    }
};

// The window shows as a native Wayland client at 640 x 620 with its title and
// the whole panel, and a code typed only through the Wayland keyboard (Tab,
// Tab, Space: the Create section; Tab: its field; the code; Tab, Space: Create
// safe) seals a safe that an independent Argon2id + ChaCha20-Poly1305 opens.
void expect_native_window_takes_a_code(WaylandSession& session) {
    const std::optional<Toplevel> window = session.toplevel();
    ASSERT_TRUE(window.has_value()) << "no window titled as the program; " << session.app_stderr();
    EXPECT_EQ(window->shell, "xdg_shell") << "not a Wayland client";
    EXPECT_EQ(window->width, 640);
    EXPECT_EQ(window->height, 620);
    ASSERT_TRUE(wait_until(
        [&] {
            const Image screen = session.screenshot();
            return screen.width() >= window->x + window->width &&
                   screen.height() >= window->y + window->height &&
                   read_view(crop(screen, window->x, window->y, window->width, window->height), 1.0)
                       .complete();
        },
        10s, 200ms))
        << "the panel is not drawn";

    const std::string code = "way-Land7";
    ASSERT_TRUE(session.type(
        {"key:Tab", "key:Tab", "key:space", "key:Tab", "text:" + code, "key:Tab", "key:space"}));
    // A random salt holds a NUL byte one time in sixteen, which the checker's
    // argon2 command cannot take: Create again (the button keeps the focus).
    int verdict = -1;
    for (int attempt = 0; attempt < 4; ++attempt) {
        ASSERT_TRUE(wait_until([&] { return fs::exists(session.vault()); }, 10s))
            << "no safe was created; " << session.app_stderr();
        verdict = session.check(code);
        if (verdict != 3) {
            break;
        }
        fs::remove(session.vault());
        ASSERT_TRUE(session.type({"key:space"}));
    }
    EXPECT_EQ(verdict, 0) << "the independent check did not open the safe with the code";
    EXPECT_TRUE(session.app().running());
    EXPECT_EQ(session.app_stderr(), "");
}

TEST_F(Wayland, ANativeWindowTakesACodeTypedThroughTheWaylandKeyboard) {
    WaylandSession session(1);
    expect_native_window_takes_a_code(session);
}

// The bundle, whatever GLFW the build has (Debian 12's 3.3.8 has no Wayland),
// carries Debian 13's 3.4 and runs there as a Wayland client too.
TEST(WaylandBundle, RunsNativelyAndTakesACodeTypedThroughTheWaylandKeyboard) {
    test::TempDir dir;
    ASSERT_EQ(run_tool({"tar", "-xzf", ORVA_BUNDLE, "-C", dir.path().string()},
                       {{"PATH", "/usr/bin:/bin"}}),
              0);
    WaylandSession session(1, {}, dir.path() / "orva");
    expect_native_window_takes_a_code(session);
}

// Above the first card (the heading and subtitle): how many 2 x 2 blocks of
// pixels are not of one colour, none in a picture drawn at scale 1 and scaled
// up twice.
int mixed_blocks(const Image& panel, const View& view) {
    int mixed = 0;
    for (int y = 0; y + 1 < view.cards.front().box.y; y += 2) {
        for (int x = 0; x + 1 < panel.width(); x += 2) {
            const Rgb c = panel.at(x, y);
            mixed += !(panel.at(x + 1, y) == c && panel.at(x, y + 1) == c &&
                       panel.at(x + 1, y + 1) == c);
        }
    }
    return mixed;
}

// At output scale 2 the compositor asks for twice the pixels: the window keeps
// 640 x 620 points and draws its panel at twice the pixels (the first frame,
// drawn before the scale is known, may still be at one, scaled up).
TEST_F(Wayland, AtScaleTwoTheWindowKeepsItsSizeAndDrawsAtTwiceThePixels) {
    WaylandSession session(2);
    const std::optional<Toplevel> window = session.toplevel();
    ASSERT_TRUE(window.has_value()) << "no window titled as the program; " << session.app_stderr();
    EXPECT_EQ(window->width, 640);
    EXPECT_EQ(window->height, 620);
    int mixed = 0;
    EXPECT_TRUE(wait_until(
        [&] {
            const Image screen = session.screenshot();
            if (screen.width() < 2 * (window->x + window->width) ||
                screen.height() < 2 * (window->y + window->height)) {
                return false;
            }
            const Image panel =
                crop(screen, 2 * window->x, 2 * window->y, 2 * window->width, 2 * window->height);
            const View view = read_view(panel, 2.0);
            mixed = view.complete() ? mixed_blocks(panel, view) : 0;
            return mixed > 200;
        },
        10s, 200ms))
        << "the panel is not drawn at twice the pixels (" << mixed << " mixed blocks)";
}

// In a Wayland session whose XWayland (here an X server of its own) holds a
// clipboard, GLFW still chooses Wayland, and paste is off there: the X11
// helper would read a selection of another display than the window's. Ctrl+V
// in the new-code field pastes nothing and costs no wait: the safe is sealed
// under what was typed around it.
TEST_F(Wayland, PasteIsOffAndCtrlVPastesNothing) {
    XServer x(320, 240);
    test::TempDir owner_dir;
    const fs::path ready = owner_dir.path() / "ready";
    Child owner(
        {.argv = {SELECTION_OWNER, "PASTED"}, .env = x.environment(), .stdout_file = ready});
    ASSERT_TRUE(
        wait_until([&] { return test::read_text(ready).find("ready") != std::string::npos; }, 5s));
    WaylandSession session(1, {{"DISPLAY", x.display_name()}});
    const std::optional<Toplevel> window = session.toplevel();
    ASSERT_TRUE(window.has_value()) << "no window titled as the program; " << session.app_stderr();
    EXPECT_EQ(window->shell, "xdg_shell") << "GLFW chose X11 beside the Wayland display";
    ASSERT_TRUE(session.type({"key:Tab", "key:Tab", "key:space", "key:Tab", "text:ab"}));
    const auto before = Clock::now();
    ASSERT_TRUE(session.type({"ctrl:v"}));
    EXPECT_LT(Clock::now() - before, 2s);
    ASSERT_TRUE(session.type({"text:c", "key:Tab", "key:space"}));
    ASSERT_TRUE(wait_until([&] { return fs::exists(session.vault()); }, 10s))
        << "no safe was created; " << session.app_stderr();
    EXPECT_TRUE(test::opens_with(session.vault(), "abc"));
    EXPECT_FALSE(test::opens_with(session.vault(), "abPASTEDc")) << "the X clipboard was pasted";
}

}  // namespace
}  // namespace orva::e2e
