// A test fixture that drives the real update() one frame at a time in a
// headless window: input through ImGuiIO, the named items of each frame out of
// its ItemProbe. The vault.bin beside the test executable is removed before
// and after each test.
#pragma once

#include <optional>
#include <string_view>

#include <gtest/gtest.h>
#include <imgui.h>

#include "app/probe.hpp"
#include "frame/frame.hpp"
#include "headless_window.hpp"

namespace orva::testing {

class FrameTest : public ::testing::Test {
  protected:
    // Draws the frames the window draws at start, up to the first one shown.
    void SetUp() override;
    void TearDown() override;
    // Input that arrives with the first frame shown.
    virtual void before_first_shown_frame() {}

    // Draws one frame from `app` and keeps its probe.
    void frame() { window_->frame(); }
    // The item of the last frame; fails the test when it was not drawn.
    const ProbedItem& item(std::string_view name) const;
    bool drawn(std::string_view name) const { return probe().find(name) != nullptr; }
    const ItemProbe& probe() const { return window_->probe(); }

    // A click on an item of the last frame: a move frame and a press frame;
    // release() is the frame in which ImGui reports the click.
    void press(std::string_view name) { window_->press(item(name)); }
    void release() { window_->release(); }
    void click(std::string_view name);

    // A key pressed in one frame and released in the next; ctrl_key and
    // shift_key hold Ctrl or Shift down with it.
    void key(ImGuiKey key) { window_->key(key); }
    void ctrl_key(ImGuiKey key) { window_->ctrl_key(key); }
    void shift_key(ImGuiKey key) { window_->shift_key(key); }
    void type(const char* utf8) { window_->type(utf8); }
    // Key input fed as the window feeds it; frame_then_waiting_keys draws a
    // frame, then gives what waited for it, true when anything did.
    KeyFeed& keys() { return window_->keys; }
    bool frame_then_waiting_keys() { return window_->frame_then_waiting_keys(); }

    // The window's scale changes before the next frame.
    void set_display_scale(const DisplayScale& scale) { window_->set_display_scale(scale); }

    SafeApp& app() { return window_->app; }

  private:
    std::optional<test::HeadlessWindow> window_;
};

}  // namespace orva::testing
