// Drives the real update() one frame at a time without a window: input goes
// in through ImGuiIO, the named items of each frame come out of an ItemProbe.
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <imgui.h>

#include "app.hpp"
#include "probe.hpp"

namespace orva::testing {

class FrameTest : public ::testing::Test {
  protected:
    // Draws the frames the window draws at start, up to the first one shown.
    void SetUp() override;
    void TearDown() override;
    // Input that arrives with the first frame shown.
    virtual void before_first_shown_frame() {}

    // Draws one frame from `app` and keeps its probe.
    void frame();
    // The item of the last frame; fails the test when it was not drawn.
    const ProbedItem& item(std::string_view name) const;
    bool drawn(std::string_view name) const { return probe_.find(name) != nullptr; }

    // A click on an item of the last frame: a move frame and a press frame;
    // release() is the frame in which ImGui reports the click.
    void press(std::string_view name);
    void release();
    void click(std::string_view name);

    // A key pressed in one frame and released in the next.
    void key(ImGuiKey key);
    void type(const char* utf8);

    SafeApp app;

  private:
    ItemProbe probe_;
};

}  // namespace orva::testing
