// The real program under a real X server: what a person sees and does,
// checked from outside the process (window properties, files, pixels).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "failure_picture.hpp"
#include "files.hpp"
#include "pixels.hpp"
#include "safe/operations.hpp"
#include "session.hpp"
#include "vaults.hpp"
#include "window_view.hpp"

namespace orva::e2e {
namespace {

namespace fs = std::filesystem;

// A code a Ukrainian user might choose: Cyrillic (with ї, є and ґ), a space
// and digits, typed through keycodes the X server does not map by default.
const std::string CYRILLIC_CODE = "Ґанок-їжак є 2024";

class Window : public testing::Test {
  protected:
    void SetUp() override { session.emplace(); }
    void TearDown() override {
        if (session) {
            keep_picture(last);
        }
    }
    Session& s() { return *session; }
    int width() { return s().x().geometry(s().window()).width; }

    // Waits for a picture that satisfies `condition` and keeps it.
    bool see(const std::function<bool(const Image&, const View&)>& condition) {
        auto [img, held] =
            s().wait_for([&](const Image& i) { return condition(i, read_view(i, s().scale())); });
        last = std::move(img);
        view = read_view(last, s().scale());
        return held;
    }
    // The status line's colour is `colour` and it is the only line there.
    bool status_line_is(const Image& img, const View& v, Rgb colour) {
        if (!v.complete() || v.status_card()) {
            return false;
        }
        const Box band = v.status_band(img.width());
        int others = 0;
        for (Rgb other : {TEXT_DIM, GOOD, BAD}) {
            if (!(other == colour)) {
                others += count_near(img, band, other, 10);
            }
        }
        return count_near(img, band, colour, 10) >= 20 && others == 0;
    }
    bool vault_shows(const Image& img, const View& v, Rgb colour) {
        if (!v.complete()) {
            return false;
        }
        const Rgb other = colour == GOOD ? BAD : GOOD;
        return count_near(img, inside(v.vault_card()), colour, 10) >= 20 &&
               count_near(img, inside(v.vault_card()), other, 10) == 0;
    }
    void expect_spans_inner_width(const Card& card, int window_width, double scale) {
        const int margin = static_cast<int>(18 * scale + 0.5);
        EXPECT_NEAR(card.box.x, margin, 1) << to_string(card.box);
        EXPECT_NEAR(card.box.right(), window_width - margin, 1) << to_string(card.box);
    }

    std::optional<Session> session;
    Image last;
    View view;
};

TEST_F(Window, FirstStartShowsTitleSizeAndFourCardsWithTheIdleLine) {
    EXPECT_EQ(s().x().utf8_property(s().window(), "_NET_WM_NAME"), "ORVA — safe, not a gate");
    const WindowGeometry g = s().x().geometry(s().window());
    EXPECT_EQ(g.width, 640);
    EXPECT_EQ(g.height, 620);
    const auto hint = s().x().min_size_hint(s().window());
    ASSERT_TRUE(hint.has_value()) << "no minimum size hint";
    EXPECT_EQ(hint->width, 560);
    EXPECT_EQ(hint->height, 520);

    ASSERT_TRUE(see([&](const Image& i, const View& v) {
        return v.cards.size() == 4 && status_line_is(i, v, TEXT_DIM);
    })) << "expected four cards and the dim Idle line, found "
        << view.cards.size() << " cards";
    for (auto [x, y] :
         {std::pair{2, 2}, {g.width - 3, 2}, {2, g.height - 3}, {g.width - 3, g.height - 3}}) {
        EXPECT_TRUE(near(last.at(x, y), PANEL_FILL, 2))
            << x << "," << y << " " << to_string(last.at(x, y));
    }
    for (const Card& card : view.cards) {
        EXPECT_TRUE(near(card.fill, CARD_FILL, 3)) << to_string(card.fill);
        EXPECT_TRUE(near(card.stroke, CARD_STROKE, 6)) << to_string(card.stroke);
        expect_spans_inner_width(card, g.width, 1.0);
    }
    // The Idle line lies between the Create and the How-it-works cards.
    EXPECT_GT(view.status_band(g.width).height, 10);
    EXPECT_TRUE(vault_shows(last, view, BAD)) << "no vault.bin yet: the indicator should be red";

    // The Open card: the field (330 points wide) and the INFO button beside it.
    const auto widgets = widgets_in(last, view.open_card(), 1.0);
    ASSERT_EQ(widgets.size(), 2u);
    EXPECT_NEAR(widgets[0].width, 330, 2) << to_string(widgets[0]);
    const Box button = widgets[1];
    EXPECT_TRUE(near(last.at(button.x + 4, button.center_y()), INFO, 3))
        << to_string(last.at(button.x + 4, button.center_y()));
    EXPECT_FALSE(fs::exists(s().vault()));
}

// A window that was covered draws its panel again once it is uncovered,
// though nothing in it changed (the X server keeps no copy of its pixels).
TEST_F(Window, AnUncoveredWindowShowsItsPanelAgain) {
    ASSERT_TRUE(see([](const Image&, const View& v) { return v.complete(); }));
    const Image before = last;
    s().x().cover_for_a_moment(s().window());
    EXPECT_TRUE(see([&](const Image& i, const View&) { return i == before; }))
        << "the panel did not come back after the window was uncovered";
}

// The whole road a user takes: no safe yet, a safe of one's own under a
// Cyrillic code, opening it with Enter, and a wrong code refused.
TEST_F(Window, OpenCreateOpenAndRefuseAsAUserDoes) {
    click_open(s());
    ASSERT_TRUE(see([&](const Image& i, const View& v) { return status_line_is(i, v, BAD); }))
        << "Open without vault.bin should show the NotFound line in BAD";

    open_create_section(s());
    create_safe(s(), CYRILLIC_CODE);
    ASSERT_TRUE(see([&](const Image& i, const View& v) { return status_line_is(i, v, GOOD); }))
        << "Create should show the Created line in GOOD";
    ASSERT_TRUE(fs::exists(s().vault()));
    EXPECT_EQ(fs::file_size(s().vault()), test::CREATED_VAULT_SIZE);
    EXPECT_FALSE(fs::exists(s().work_dir() / "vault.bin")) << "written into the working directory";
    // The safe opens under exactly the code typed: every Cyrillic letter
    // reached the program as the user meant it.
    Key key{};
    const OpenResult opened = open_safe_at(s().vault(), CYRILLIC_CODE, key);
    ASSERT_TRUE(std::holds_alternative<SecretText>(opened)) << "sealed under another code";
    EXPECT_EQ(std::get<SecretText>(opened), WORKING_CONFIG);
    EXPECT_TRUE(see([&](const Image& i, const View& v) { return vault_shows(i, v, GOOD); }))
        << "the indicator should show the new vault.bin";

    close_create_section(s());
    type_access_code(s(), CYRILLIC_CODE);
    s().press("Return");
    s().park_pointer();
    ASSERT_TRUE(see([&](const Image&, const View& v) { return v.status_card().has_value(); }))
        << "Enter with the right code should show the success card";
    EXPECT_TRUE(near(view.status_card()->fill, GOOD_FILL, 3))
        << to_string(view.status_card()->fill);
    EXPECT_TRUE(near(view.status_card()->stroke, GOOD, 12))
        << to_string(view.status_card()->stroke);
    expect_spans_inner_width(*view.status_card(), width(), 1.0);
    // The working configuration is drawn bright inside it.
    EXPECT_GT(count_near(last, inside(*view.status_card()), TEXT_BRIGHT, 60), 100);

    // One more character makes it a wrong code.
    type_access_code(s(), "x");
    click_open(s());
    ASSERT_TRUE(see([&](const Image&, const View& v) { return v.shows_refused(); }))
        << "a wrong code and Open should show the refusal card";
    EXPECT_TRUE(near(view.status_card()->stroke, BAD, 12)) << to_string(view.status_card()->stroke);
    expect_spans_inner_width(*view.status_card(), width(), 1.0);
    EXPECT_EQ(fs::file_size(s().vault()), test::CREATED_VAULT_SIZE) << "a refusal changes nothing";

    // The codes stay secret: the program printed nothing at all, wrote nothing
    // but vault.bin, and the safe holds no trace of the code.
    EXPECT_EQ(s().app_output(), "");
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(s().app_dir())) {
        written.push_back(entry.path().filename().string());
    }
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"orva", "vault.bin"}));
    EXPECT_TRUE(fs::is_empty(s().work_dir())) << "something was written into the working directory";
    EXPECT_EQ(test::read_text(s().vault()).find(CYRILLIC_CODE), std::string::npos);
}

// Enter pressed and released with no pause in between, as xdotool's "key"
// sends it, still opens.
TEST_F(Window, AQuickTapOfEnterOpens) {
    type_access_code(s(), "tap");
    s().x().xdotool({"key", "--delay", "0", "Return"});
    s().park_pointer();
    EXPECT_TRUE(see([&](const Image& i, const View& v) { return status_line_is(i, v, BAD); }))
        << "Enter tapped in the field should open (here: the NotFound line)";
}

// ImGui's focus frame in its dark colours (ImGuiCol_NavHighlight).
constexpr Rgb FOCUS_FRAME{66, 150, 250};

// At start Tab moves from the access-code field to Open and shows the focus
// frame around it; Space presses it (without vault.bin: the NotFound line).
TEST_F(Window, TabThenSpaceAtStartPressesOpen) {
    ASSERT_TRUE(see([&](const Image& i, const View& v) {
        return v.complete() && widgets_in(i, v.open_card(), 1.0).size() == 2;
    }));
    const Box button = widgets_in(last, view.open_card(), 1.0)[1];
    // The frame stands a few pixels outside the button.
    const Box around{button.x - 6, button.y - 6, button.width + 12, button.height + 12};
    EXPECT_EQ(count_near(last, around, FOCUS_FRAME, 12), 0) << "a focus frame before any key";
    s().press("Tab");
    ASSERT_TRUE(see([&](const Image& i, const View&) {
        return count_near(i, around, FOCUS_FRAME, 12) >= 2 * (button.width + button.height);
    })) << "Tab should put the focus frame around Open";
    s().press("space");
    EXPECT_TRUE(see([&](const Image& i, const View& v) { return status_line_is(i, v, BAD); }))
        << "Space on Open should open (here: the NotFound line)";
}

// A user without a pointer: Tab to Open, Down to the Create header, Space to
// open it, Tab into the new-code field (the caret is there at once) and to
// Create safe, Enter to press it; then Shift+Tab back to Open, Left to the
// access-code field, Enter to edit it, Enter to open.
TEST_F(Window, TheKeyboardAloneCreatesAndOpensASafe) {
    const std::string code = "keys only 7";
    for (const char* key : {"Tab", "Down", "space", "Tab"}) {
        s().press(key);
    }
    s().type(code);
    for (const char* key : {"Tab", "Return"}) {
        s().press(key);
    }
    ASSERT_TRUE(wait_until([&] { return fs::exists(s().vault()); }, 5s))
        << "no safe was created with the keyboard";
    ASSERT_TRUE(see([&](const Image& i, const View& v) { return status_line_is(i, v, GOOD); }))
        << "Create should show the Created line in GOOD";
    EXPECT_TRUE(test::opens_with(s().vault(), code)) << "sealed under another code";

    for (const char* key : {"shift+Tab", "shift+Tab", "shift+Tab", "Left", "Return"}) {
        s().press(key);
    }
    s().type(code);
    s().press("Return");
    ASSERT_TRUE(see([&](const Image&, const View& v) { return v.shows_opened(); }))
        << "the safe did not open with the keyboard";
}

// Space on a code field's focus frame enters the field and types nothing:
// the new code "ab" typed, Tab to Create safe, Left back to the field's focus
// frame, Space, then Tab and Enter create the safe under "ab", not " ".
TEST_F(Window, SpaceEnteringAFocusedFieldTypesNoSpace) {
    for (const char* key : {"Tab", "Down", "space", "Tab"}) {
        s().press(key);
    }
    s().type("ab");
    for (const char* key : {"Tab", "Left", "space", "Tab", "Return"}) {
        s().press(key);
    }
    ASSERT_TRUE(wait_until([&] { return fs::exists(s().vault()); }, 5s)) << "no safe was created";
    EXPECT_TRUE(test::opens_with(s().vault(), "ab")) << "sealed under another code";
}

// Keys sent faster than a frame, as an auto-typing tool sends them:
// into the Create section, Tab into the new-code field and straight on "x",
// "c", Backspace, "b", then Tab to Create safe and Enter. The safe is sealed
// under "xb": nothing typed as the field took the caret is lost, and the
// Backspace takes the "c" it came after, not the "b" typed behind it.
TEST_F(Window, ACodeAutoTypedFasterThanAFrameIsTheCodeTyped) {
    ASSERT_TRUE(see([&](const Image&, const View& v) { return v.complete(); }));
    // 2 ms apart: GLFW takes a second press of a key with the same X time
    // (the same millisecond) for an input method's duplicate and drops it.
    s().x().xdotool({"key", "--delay", "2", "Tab", "Down", "space", "Tab", "x", "c", "BackSpace",
                     "b", "Tab", "Return"});
    ASSERT_TRUE(wait_until([&] { return fs::exists(s().vault()); }, 5s)) << "no safe was created";
    EXPECT_TRUE(test::opens_with(s().vault(), "xb")) << "sealed under another code";
}

// 200 characters auto-typed into the new-code field faster than a frame, and a
// click on Create safe at once after them: the safe is sealed under all 200,
// not under those that had reached the field when the click did. 1 ms apart,
// since GLFW drops a key's second press within one millisecond (see above);
// that is still a dozen characters a frame.
TEST_F(Window, AClickRightAfterAutoTypingSealsEverythingTyped) {
    open_create_section(s());
    const Image img = s().grab();
    const auto widgets = widgets_in(img, read_view(img, s().scale()).create_card(), s().scale());
    ASSERT_EQ(widgets.size(), 3u) << "the Create section shows no field and button";
    s().click(widgets[1]);
    std::string code;
    for (int i = 0; i < 200; ++i) {
        code += "abcdefghijklmnopqrstuvwxyz0123456789"[i % 36];
    }
    const WindowGeometry g = s().x().geometry(s().window());
    s().x().xdotool({"type", "--delay", "1", "--", code});
    s().x().xdotool({"mousemove", std::to_string(g.x + widgets[2].center_x()),
                     std::to_string(g.y + widgets[2].center_y()), "click", "1"});
    ASSERT_TRUE(wait_until([&] { return fs::exists(s().vault()); }, 10s)) << "no safe was created";
    EXPECT_TRUE(test::opens_with(s().vault(), code)) << "sealed under another code";
}

// Keys rolled over faster than a frame: "b" and "a" go down, then Ctrl before
// they come up (a Ctrl+V begun at once). The safe is sealed under "ba": the
// "a" is not dropped as if typed with Ctrl down.
TEST_F(Window, ACharacterTypedJustBeforeCtrlGoesDownIsKept) {
    for (const char* key : {"Tab", "Down", "space", "Tab"}) {
        s().press(key);
    }
    s().x().xdotool({"keydown", "--delay", "0", "b", "a", "Control_L"});
    s().x().xdotool({"keyup", "--delay", "0", "b", "a", "Control_L"});
    for (const char* key : {"Tab", "Return"}) {
        s().press(key);
    }
    ASSERT_TRUE(wait_until([&] { return fs::exists(s().vault()); }, 5s)) << "no safe was created";
    EXPECT_TRUE(test::opens_with(s().vault(), "ba")) << "sealed under another code";
}

// The same into the access-code field while Create is open, so that the
// new-code field is drawn after it: a safe created under "xb", then from the
// EN toggle Tab and straight on "x", "b", Enter open it.
TEST_F(Window, ACodeAutoTypedIntoTheAccessCodeFieldWithCreateOpenOpens) {
    for (const char* key : {"Tab", "Down", "space", "Tab"}) {
        s().press(key);
    }
    s().type("xb");
    for (const char* key : {"Tab", "Return"}) {
        s().press(key);
    }
    ASSERT_TRUE(wait_until([&] { return fs::exists(s().vault()); }, 5s)) << "no safe was created";
    for (const char* key : {"Tab", "Tab", "Tab"}) {  // from Create safe to the EN toggle
        s().press(key);
    }
    s().x().xdotool({"key", "--delay", "2", "Tab", "x", "b", "Return"});
    EXPECT_TRUE(see([&](const Image&, const View& v) { return v.shows_opened(); }))
        << "the access-code field did not get \"xb\"";
}

TEST_F(Window, IndicatorFollowsAVaultMadeOrRemovedByAnotherProgram) {
    ASSERT_TRUE(see([&](const Image& i, const View& v) { return vault_shows(i, v, BAD); }));
    {
        std::ofstream(s().vault(), std::ios::binary)
            << std::string(test::CREATED_VAULT_SIZE, '\x5a');
    }
    auto start = Clock::now();
    ASSERT_TRUE(see([&](const Image& i, const View& v) { return vault_shows(i, v, GOOD); }));
    EXPECT_LT(Clock::now() - start, 1s) << "the indicator took too long to show the new file";

    fs::remove(s().vault());
    start = Clock::now();
    ASSERT_TRUE(see([&](const Image& i, const View& v) { return vault_shows(i, v, BAD); }));
    EXPECT_LT(Clock::now() - start, 1s) << "the indicator took too long to show the removal";
}

// How often the program's main thread was given a CPU so far (the third
// field of its schedstat): one more for every time it woke.
long main_thread_runs(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                     "/schedstat");
    long on_cpu = 0, waiting = 0, runs = -1;
    in >> on_cpu >> waiting >> runs;
    return runs;
}

// Nothing wakes an idle window: the vault's folder is watched instead of the
// file being looked at on a timer (twice a second before).
TEST_F(Window, AnIdleWindowDoesNotWake) {
    ASSERT_TRUE(see([](const Image&, const View& v) { return v.complete(); }));
    const int pid = s().app().pid();
    // The start-up frames and the fonts completed after them, on a loaded
    // machine too: settled once half a second went by without a run.
    long before = main_thread_runs(pid);
    ASSERT_GE(before, 0);
    for (auto deadline = Clock::now() + 10s; Clock::now() < deadline;) {
        std::this_thread::sleep_for(500ms);
        const long now = main_thread_runs(pid);
        if (now == before) {
            break;
        }
        before = now;
    }
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(main_thread_runs(pid) - before, 0) << "times the idle window woke in 2 s";

    // And it still follows the file the moment it comes.
    std::ofstream(s().vault(), std::ios::binary) << std::string(test::CREATED_VAULT_SIZE, '\x5a');
    const auto start = Clock::now();
    ASSERT_TRUE(see([&](const Image& i, const View& v) { return vault_shows(i, v, GOOD); }));
    EXPECT_LT(Clock::now() - start, 1s);
}

TEST_F(Window, LanguageToggleSwitchesEveryTextAndKeepsTheWindowTitle) {
    ASSERT_TRUE(
        see([&](const Image& i, const View& v) { return v.complete() && read_toggles(i, v); }));
    // The caret starts in the access-code field; a click on the language in
    // force changes nothing but takes it out, as the clicks below do.
    s().click(read_toggles(last, view)->uk);
    s().park_pointer();
    ASSERT_TRUE(see([&](const Image& i, const View& v) {
        return v.complete() && read_toggles(i, v) && !(i == last);
    })) << "the access-code field should lose its caret";
    const Image ukrainian = last;
    const View uk_view = view;
    EXPECT_FALSE(read_toggles(last, view)->en_selected) << "Ukrainian is the language at start";

    switch_language(s(), true);
    ASSERT_TRUE(see(
        [&](const Image& i, const View& v) { return v.cards.size() == 4 && !(i == ukrainian); }));
    EXPECT_EQ(s().x().utf8_property(s().window(), "_NET_WM_NAME"), "ORVA — safe, not a gate");

    // Every text changes: the header, each card's content and the status
    // line differ, each compared in its own place.
    auto crop_differs = [&](const Box& a, const Box& b) {
        const int w = std::min(a.width, b.width), h = std::min(a.height, b.height);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (!(ukrainian.at(a.x + x, a.y + y) == last.at(b.x + x, b.y + y))) {
                    return true;
                }
            }
        }
        return false;
    };
    const int w = last.width();
    const Box title_uk{0, uk_view.header_band(w).y, w / 2, uk_view.header_band(w).height / 2};
    const Box title_en{0, view.header_band(w).y, w / 2, view.header_band(w).height / 2};
    EXPECT_TRUE(crop_differs(title_uk, title_en)) << "title and subtitle";
    const char* names[] = {"vault indicator", "Open", "Create", "How it works"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(crop_differs(inside(uk_view.cards[i]), inside(view.cards[i]))) << names[i];
    }
    EXPECT_TRUE(crop_differs(uk_view.status_band(w), view.status_band(w))) << "status line";

    // Back to Ukrainian: the very same picture as at start.
    switch_language(s(), false);
    EXPECT_TRUE(see([&](const Image& i, const View&) { return i == ukrainian; }))
        << "switching back should restore the Ukrainian window exactly";
}

TEST_F(Window, ClosingTheWindowEndsTheProgramWithStatusZero) {
    s().x().send_delete_window(s().window());
    EXPECT_EQ(s().app().wait_exit(10s), 0);
    EXPECT_EQ(s().x().window_of(s().app().pid()), 0u);
}

TEST(WindowStart, WithoutADisplayPrintsOneErrorLineAndExitsWithOne) {
    test::TempDir dir;
    fs::copy_file(built_program(), dir.path() / "orva");
    Child app({
        .argv = {(dir.path() / "orva").string()},
        .env = {{"PATH", "/usr/bin:/bin"},
                {"LANG", "C.UTF-8"},
                {"LC_ALL", "C.UTF-8"},
                {"HOME", dir.path().string()}},
        .cwd = dir.path(),
        .stderr_file = dir.path() / "stderr",
    });
    EXPECT_EQ(app.wait_exit(20s), 1);
    const std::string err = test::read_text(dir.path() / "stderr");
    EXPECT_EQ(err.rfind("Error: ", 0), 0u) << err;
    EXPECT_GT(err.size(), std::string("Error: \n").size()) << "the shell's description is missing";
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.back(), '\n');
    EXPECT_FALSE(fs::exists(dir.path() / "vault.bin"));
}

TEST(WindowAtDoubleDpi, IsTwiceAsLargeAndTheCardsSpanItsInnerWidth) {
    Session s({.screen_width = 1500, .screen_height = 1400, .dpi = 192});
    const WindowGeometry g = s.x().geometry(s.window());
    EXPECT_EQ(g.width, 1280);
    EXPECT_EQ(g.height, 1240);
    const auto hint = s.x().min_size_hint(s.window());
    ASSERT_TRUE(hint.has_value()) << "no minimum size hint";
    EXPECT_EQ(hint->width, 1120) << "560 points";
    EXPECT_EQ(hint->height, 1040) << "520 points";
    auto [img, ok] =
        s.wait_for([&](const Image& i) { return read_view(i, 2.0).cards.size() == 4; });
    const View v = read_view(img, 2.0);
    ASSERT_TRUE(ok) << "found " << v.cards.size() << " cards";
    for (const Card& card : v.cards) {
        EXPECT_TRUE(near(card.fill, CARD_FILL, 3)) << to_string(card.fill);
        EXPECT_NEAR(card.box.x, 36, 1) << to_string(card.box);
        EXPECT_NEAR(card.box.right(), g.width - 36, 1) << to_string(card.box);
    }
    if (testing::Test::HasFailure()) {
        keep_picture(img);
    }
}

}  // namespace
}  // namespace orva::e2e
