#include "toolkit/region_clip.hpp"

#include <algorithm>
#include <cmath>

namespace orva {
namespace {

bool exact_factor(float factor) {
    return factor == 1.0f || factor == 2.0f;
}

}  // namespace

bool can_clip_exactly(const ImDrawData& data) {
    return exact_factor(data.FramebufferScale.x) && exact_factor(data.FramebufferScale.y) &&
           data.DisplayPos.x == std::floor(data.DisplayPos.x) &&
           data.DisplayPos.y == std::floor(data.DisplayPos.y);
}

void clip_to_region(ImDrawData& data, const PixelRect& region) {
    const ImVec2 origin = data.DisplayPos;
    const ImVec2 scale = data.FramebufferScale;
    const int framebuffer_height = static_cast<int>(data.DisplaySize.y * scale.y);
    // The region in the backend's terms: GL's rows count from the bottom.
    const int region_left = region.x;
    const int region_right = region.x + region.width;
    const int region_bottom = framebuffer_height - (region.y + region.height);
    const int region_top = framebuffer_height - region.y;
    for (int i = 0; i < data.CmdListsCount; ++i) {
        for (ImDrawCmd& command : data.CmdLists[i]->CmdBuffer) {
            if (command.UserCallback != nullptr) {
                continue;
            }
            ImVec4& clip = command.ClipRect;
            // The scissor box the backend makes of the clip rectangle, as
            // imgui_impl_opengl3.cpp computes it.
            const ImVec2 min((clip.x - origin.x) * scale.x, (clip.y - origin.y) * scale.y);
            const ImVec2 max((clip.z - origin.x) * scale.x, (clip.w - origin.y) * scale.y);
            if (max.x <= min.x || max.y <= min.y) {
                continue;  // drawn nowhere, narrowed or not
            }
            const int left = static_cast<int>(min.x);
            const int bottom = static_cast<int>(static_cast<float>(framebuffer_height) - max.y);
            const int right = left + static_cast<int>(max.x - min.x);
            const int top = bottom + static_cast<int>(max.y - min.y);
            // That box within the region, written back as a clip rectangle of
            // whole pixels, which the backend turns into this very box.
            const int new_left = std::max(left, region_left);
            const int new_right = std::min(right, region_right);
            const int new_bottom = std::max(bottom, region_bottom);
            const int new_top = std::min(top, region_top);
            if (new_left >= new_right || new_bottom >= new_top) {
                clip = ImVec4(origin.x, origin.y, origin.x, origin.y);
                continue;
            }
            clip.x = origin.x + static_cast<float>(new_left) / scale.x;
            clip.z = origin.x + static_cast<float>(new_right) / scale.x;
            clip.y = origin.y + static_cast<float>(framebuffer_height - new_top) / scale.y;
            clip.w = origin.y + static_cast<float>(framebuffer_height - new_bottom) / scale.y;
        }
    }
}

}  // namespace orva
