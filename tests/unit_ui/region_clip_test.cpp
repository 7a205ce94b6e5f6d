// Narrowing a frame's clip rectangles to the region being repainted: the
// scissor box ImGui's OpenGL 3 backend makes of each narrowed rectangle must
// be the box it makes of the original, cut to the region, pixel for pixel,
// however fractional the original (text and fields sit on half points).
#include "toolkit/region_clip.hpp"

#include <vector>

#include "toolkit/draw_lists.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include "toolkit/imgui_internals.hpp"

#include <algorithm>

namespace orva {
namespace {

struct Box {
    int x, y, width, height;  // GL's: rows from the bottom
    friend bool operator==(const Box&, const Box&) = default;
};

// As imgui_impl_opengl3.cpp turns a command's clip rectangle into a scissor.
Box backend_box(const ImVec4& clip, const ImDrawData& data, int framebuffer_height) {
    const ImVec2 off = data.DisplayPos;
    const ImVec2 scale = data.FramebufferScale;
    const ImVec2 min((clip.x - off.x) * scale.x, (clip.y - off.y) * scale.y);
    const ImVec2 max((clip.z - off.x) * scale.x, (clip.w - off.y) * scale.y);
    if (max.x <= min.x || max.y <= min.y) {
        return {0, 0, 0, 0};
    }
    return {static_cast<int>(min.x), static_cast<int>(framebuffer_height - max.y),
            static_cast<int>(max.x - min.x), static_cast<int>(max.y - min.y)};
}

Box cut(const Box& box, const Box& region) {
    const int left = std::max(box.x, region.x);
    const int bottom = std::max(box.y, region.y);
    const int right = std::min(box.x + box.width, region.x + region.width);
    const int top = std::min(box.y + box.height, region.y + region.height);
    if (left >= right || bottom >= top || box.width <= 0 || box.height <= 0) {
        return {0, 0, 0, 0};
    }
    return {left, bottom, right - left, top - bottom};
}

TEST(RegionClip, EachScissorIsTheOriginalCutToTheRegion) {
    ImDrawListSharedData shared;
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        const ImVec4 clips[] = {
            {0, 0, 640, 620},                   // the panel
            {32.5f, 213.25f, 361.5f, 240.75f},  // a field on half points
            {10.6f, 100.4f, 50.5f, 130.5f},     // truncation that rounds differently
            {300, 300, 310, 300},               // empty
            {600.7f, 10.2f, 640, 20.9f},        // outside the region
        };
        ImDrawList list(&shared);
        for (const ImVec4& clip : clips) {
            ImDrawCmd command;
            command.ClipRect = clip;
            list.CmdBuffer.push_back(command);
        }
        std::vector<ImDrawList*> lists{&list};
        ImDrawData data;
        data.Valid = true;
        toolkit::set_draw_lists(data, lists);
        data.DisplayPos = {0, 0};
        data.DisplaySize = {640, 620};
        data.FramebufferScale = {scale, scale};
        ASSERT_TRUE(can_clip_exactly(data));
        const int height = static_cast<int>(620 * scale);
        const PixelRect region{static_cast<int>(32 * scale), static_cast<int>(96 * scale),
                               static_cast<int>(320 * scale), static_cast<int>(160 * scale)};
        const Box region_box{region.x, height - (region.y + region.height), region.width,
                             region.height};
        std::vector<Box> expected;
        for (const ImDrawCmd& command : list.CmdBuffer) {
            expected.push_back(cut(backend_box(command.ClipRect, data, height), region_box));
        }
        clip_to_region(data, region);
        for (int i = 0; i < list.CmdBuffer.Size; ++i) {
            SCOPED_TRACE(i);
            const Box got = backend_box(list.CmdBuffer[i].ClipRect, data, height);
            if (expected[i].width == 0) {
                EXPECT_TRUE(got.width == 0 || got.height == 0);
            } else {
                EXPECT_EQ(got, expected[i]);
            }
        }
    }
}

TEST(RegionClip, OnlyWholeScalesAndOriginsClipExactly) {
    ImDrawData data;
    data.DisplayPos = {0, 0};
    const struct {
        ImVec2 scale;
        ImVec2 origin;
        bool exact;
    } cases[] = {{{1, 1}, {0, 0}, true},          {{2, 2}, {0, 0}, true},
                 {{1.25f, 1.25f}, {0, 0}, false}, {{1.5f, 1.5f}, {0, 0}, false},
                 {{1, 1}, {0.5f, 0}, false},      {{1, 1}, {-1920, 0}, true}};
    for (const auto& c : cases) {
        data.FramebufferScale = c.scale;
        data.DisplayPos = c.origin;
        EXPECT_EQ(can_clip_exactly(data), c.exact) << c.scale.x << " " << c.origin.x;
    }
}

}  // namespace
}  // namespace orva
