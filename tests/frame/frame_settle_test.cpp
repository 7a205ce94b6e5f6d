// The frame loop rests once a frame changes nothing that the next one starts
// from: that next frame, given no input, must draw the same picture. Each
// input below is followed by frames until one changes no carried state; the
// two frames after it must then match it, picture for picture. State that
// the digest misses (ImGui's, or a new ImGui's) shows here as a change the
// window would never have drawn.
#include "shell/frame_settle.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cfloat>
#include <functional>
#include <string>
#include <vector>

#include "frame_harness.hpp"
#include "shell/frame_picture.hpp"

namespace orva::testing {
namespace {

using FrameSettleTest = FrameTest;

constexpr int MOST_SETTLING_FRAMES = 6;

// One change of input, given as the window gives it: in one frame.
using Step = std::function<void(ImGuiIO&)>;

Step key_down(ImGuiKey key, bool down) {
    return [=](ImGuiIO& io) { io.KeysDown[key] = down; };
}

Step pointer_to(ImVec2 at) {
    return [=](ImGuiIO& io) { io.MousePos = at; };
}

Step button(bool down) {
    return [=](ImGuiIO& io) { io.MouseDown[0] = down; };
}

ImVec2 middle_of(const ProbedItem& item) {
    return {(item.min.x + item.max.x) / 2, (item.min.y + item.max.y) / 2};
}

TEST_F(FrameSettleTest, AFrameThatChangesNoCarriedStateIsFollowedByTheSamePicture) {
    const ImVec2 header = middle_of(item("create_header"));
    const ImVec2 english = middle_of(item("toggle_en"));
    const ImVec2 open = middle_of(item("open_button"));
    const ImVec2 off(-FLT_MAX, -FLT_MAX);
    const struct {
        const char* input;
        std::vector<Step> steps;
    } cases[] = {
        {"nothing", {[](ImGuiIO&) {}}},
        {"a character, another, Backspace twice",
         {[](ImGuiIO& io) { io.AddInputCharacter('a'); },
          [](ImGuiIO& io) { io.AddInputCharacter('b'); }, key_down(ImGuiKey_Backspace, true),
          key_down(ImGuiKey_Backspace, false), key_down(ImGuiKey_Backspace, true),
          key_down(ImGuiKey_Backspace, false)}},
        {"more than the field shows, then one more",
         {[](ImGuiIO& io) { io.AddInputCharactersUTF8(std::string(80, 'x').c_str()); },
          [](ImGuiIO& io) { io.AddInputCharacter('y'); }, key_down(ImGuiKey_Home, true),
          key_down(ImGuiKey_Home, false)}},
        {"Tab", {key_down(ImGuiKey_Tab, true), key_down(ImGuiKey_Tab, false)}},
        {"Shift+Tab",
         {[](ImGuiIO& io) { io.KeyShift = true; }, key_down(ImGuiKey_Tab, true),
          key_down(ImGuiKey_Tab, false), [](ImGuiIO& io) { io.KeyShift = false; }}},
        {"Enter: the open request",
         {key_down(ImGuiKey_Enter, true), key_down(ImGuiKey_Enter, false)}},
        {"a click on the Create header",
         {pointer_to({header.x, header.y + 40}), pointer_to(header), button(true), button(false)}},
        {"a click on EN", {pointer_to(english), button(true), button(false)}},
        {"the pointer onto Open and off the window",
         {pointer_to({open.x, open.y + 40}), pointer_to(open), pointer_to(off)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            FrameSettle settle;
            settle.changed(app());
            c.steps[i](ImGui::GetIO());
            int frames = 0;
            do {
                frame();
                ++frames;
            } while (settle.changed(app()) && frames < MOST_SETTLING_FRAMES);
            ASSERT_LT(frames, MOST_SETTLING_FRAMES) << "the frames did not settle";
            FramePicture picture;
            picture.differs(*ImGui::GetDrawData());
            picture.shown();
            for (int after = 1; after <= 2; ++after) {
                frame();
                EXPECT_FALSE(picture.differs(*ImGui::GetDrawData()))
                    << "frame " << after << " after";
                EXPECT_FALSE(settle.changed(app())) << "frame " << after << " after";
            }
        }
    }
}

}  // namespace
}  // namespace orva::testing
