// Rendering a frame's picture into the bound framebuffer with ImGui's OpenGL
// 3 backend: the whole of it, or one rectangle on top of the picture the
// framebuffer holds, pixel for pixel as the whole would be there.
#pragma once

#include <imgui.h>

#include "toolkit/region_clip.hpp"

namespace orva {

// The framebuffer `data` is drawn for.
PixelRect whole_framebuffer(const ImDrawData& data);

// Clears `region` to the panel's fill and draws `data` within it; pixels
// outside it are left as they are. A region short of the whole framebuffer
// narrows the draw data's clip rectangles, so `data` must be drawn no more
// after it (and can_clip_exactly it).
void render_frame(ImDrawData& data, const PixelRect& region);

}  // namespace orva
