// The program on a desktop, managed by a real window manager (openbox), which
// frames, places, focuses, resizes, maximises and closes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "failure_picture.hpp"
#include "files.hpp"
#include "pixels.hpp"
#include "process.hpp"
#include "session.hpp"
#include "vaults.hpp"
#include "window_view.hpp"

namespace orva::e2e {
namespace {

namespace fs = std::filesystem;

// The whole window is drawn: the four cards span its inner width, and its
// margins, right and bottom edges included, are the panel's fill all along
// (a part of the window left undrawn after a resize is black or stale).
::testing::AssertionResult whole_panel(const Image& img) {
    const View v = read_view(img, 1.0);
    if (v.cards.size() != 4) {
        return ::testing::AssertionFailure() << v.cards.size() << " cards";
    }
    for (const Card& card : v.cards) {
        if (std::abs(card.box.x - 18) > 1 || std::abs(card.box.right() - (img.width() - 18)) > 1) {
            return ::testing::AssertionFailure()
                   << "card " << to_string(card.box) << " in a " << img.width() << " wide window";
        }
    }
    const int w = img.width(), h = img.height();
    for (int x = 0; x < w; ++x) {
        for (int y : {2, h - 3}) {
            if (!near(img.at(x, y), PANEL_FILL, 2)) {
                return ::testing::AssertionFailure()
                       << x << "," << y << " " << to_string(img.at(x, y));
            }
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x : {2, w - 3}) {
            if (!near(img.at(x, y), PANEL_FILL, 2)) {
                return ::testing::AssertionFailure()
                       << x << "," << y << " " << to_string(img.at(x, y));
            }
        }
    }
    return ::testing::AssertionSuccess();
}

class UnderOpenbox : public testing::Test {
  protected:
    UnderOpenbox() : s({.window_manager = true}) {}
    void TearDown() override { keep_picture(last); }

    WindowGeometry geometry() { return s.x().geometry(s.window()); }
    // Waits until the window has `width` × `height` pixels and shows the
    // whole panel at that size.
    bool settles_at(int width, int height) {
        auto [img, held] = s.wait_for([&](const Image& i) {
            return i.width() == width && i.height() == height && whole_panel(i);
        });
        last = std::move(img);
        return held;
    }

    Session s;
    Image last;
};

// Typing at once, with no click first: the window manager has given the
// window the focus, and the caret is already in the access-code field.
TEST_F(UnderOpenbox, TypingAtOnceFillsTheAccessCodeField) {
    const std::string code = "typed at once 42";
    test::write_file(s.vault(), test::seal_vault(code, test::as_bytes(WORKING_CONFIG)));
    s.type(code);
    s.press("Return");
    s.park_pointer();
    auto [img, opened] =
        s.wait_for([](const Image& i) { return read_view(i, 1.0).shows_opened(); });
    last = std::move(img);
    EXPECT_TRUE(opened) << "the code typed at start did not open the safe";
}

// Dragging the window smaller (Alt and the right button, openbox's resize)
// stops at 560 × 520, and the panel is drawn whole at that size.
TEST_F(UnderOpenbox, ShrinkingTheWindowStopsAtTheMinimumSize) {
    const WindowGeometry g = geometry();
    ASSERT_EQ(g.width, 640);
    ASSERT_EQ(g.height, 620);
    const std::string x = std::to_string(g.x + g.width - 20);
    const std::string y = std::to_string(g.y + g.height - 20);
    s.x().xdotool({"mousemove", x,
                   y,           "sleep",
                   "0.1",       "keydown",
                   "alt",       "sleep",
                   "0.1",       "mousedown",
                   "3",         "sleep",
                   "0.1",       "mousemove_relative",
                   "--",        "-150",
                   "-150",      "sleep",
                   "0.1",       "mousemove_relative",
                   "--",        "-200",
                   "-200",      "sleep",
                   "0.2",       "mouseup",
                   "3",         "sleep",
                   "0.1",       "keyup",
                   "alt"});
    s.park_pointer();
    EXPECT_TRUE(settles_at(560, 520))
        << "the window is " << geometry().width << "x" << geometry().height;
}

// Maximised, the panel fills the whole larger window; restored, it is drawn
// whole at 640 × 620 again.
TEST_F(UnderOpenbox, MaximiseAndRestoreRedrawTheWholePanel) {
    s.x().set_maximized(s.window(), true);
    ASSERT_TRUE(wait_until([&] { return geometry().width > 1000; }, 5s))
        << "not maximised: " << geometry().width << "x" << geometry().height;
    const WindowGeometry maximised = geometry();
    EXPECT_TRUE(settles_at(maximised.width, maximised.height)) << whole_panel(last).message();

    s.x().set_maximized(s.window(), false);
    EXPECT_TRUE(settles_at(640, 620)) << "the window is " << geometry().width << "x"
                                      << geometry().height << "; " << whole_panel(last).message();
}

// Closed through the window manager (Alt+F4 in openbox sends
// WM_DELETE_WINDOW), the program ends with status 0 and prints nothing.
TEST_F(UnderOpenbox, ClosingThroughTheWindowManagerEndsWithStatusZeroAndNoOutput) {
    s.x().xdotool({"key", "alt+F4"});
    EXPECT_EQ(s.app().wait_exit(10s), 0);
    EXPECT_EQ(s.app_output(), "");
}

}  // namespace
}  // namespace orva::e2e
