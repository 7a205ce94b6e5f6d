// A repaint of part of the window by ImGui's OpenGL 3 backend: every command's
// clip rectangle narrowed to the region, so that the backend's scissors keep
// each command within it while inside it they are the scissors a full
// repaint uses, pixel for pixel. This leans on how the backend turns a clip
// rectangle into a scissor box (truncating each of origin and size), checked
// by tests/e2e/partial_repaint_e2e_test.cpp against a full repaint.
#pragma once

#include <imgui.h>

namespace orva {

// A rectangle of framebuffer pixels, origin at the top left.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Whether clip rectangles of `data` can be narrowed exactly: framebuffer
// pixels per point of 1 or 2 on both axes (where points to pixels and back
// round to nothing) and an origin on whole points.
bool can_clip_exactly(const ImDrawData& data);

// Narrows every command of `data` to `region` (framebuffer pixels, within
// the framebuffer). Only for draw data that can_clip_exactly.
void clip_to_region(ImDrawData& data, const PixelRect& region);

}  // namespace orva
