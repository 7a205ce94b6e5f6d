// How the window's points map to its units and to framebuffer pixels, and the
// fonts and style that follow them from one frame to the next.
#pragma once

#include <optional>

namespace orva {

// The scale of one frame, as the platform reports it then.
struct DisplayScale {
    float content_scale = 1.0f;      // the window's content scale (dpi / 96 on X11)
    float framebuffer_ratio = 1.0f;  // framebuffer pixels per window unit

    // Window units (ImGui's coordinates) per point: the content scale, less
    // what the platform already magnifies by drawing a denser framebuffer
    // (Wayland and macOS measure windows in points and report both as 2).
    float units_per_point() const;
    // Framebuffer pixels per point: the size glyphs are rasterised at.
    float pixels_per_point() const { return units_per_point() * framebuffer_ratio; }
};

// Keeps ImGui's fonts and style at the scale of the frame about to be drawn.
// Call it before every frame, outside the frame.
class ScaleFollower {
  public:
    // With `first_frame_fonts`, the atlas holds at first only the faces the
    // first frame draws, until complete_fonts().
    explicit ScaleFollower(bool first_frame_fonts = false) : whole_(!first_frame_fonts) {}

    // Rebuilds the font atlas when the pixels per point changed and installs
    // the style again when the units per point changed (both the first time).
    // True when the atlas was rebuilt: the renderer must upload it anew.
    bool follow(const DisplayScale& scale);
    // Rebuilds an atlas that holds only the first frame's faces with all of
    // them, at the scale in place. True when it did: the renderer must upload
    // it anew.
    bool complete_fonts();
    // Units per point of the fonts and style in place (1 before the first follow).
    float units_per_point() const;
    // False when the last rebuild found no font file (ImGui's own font stands in).
    bool fonts_found() const { return fonts_found_; }

  private:
    std::optional<DisplayScale> applied_;
    std::optional<float> font_pixels_;  // pixels per point the atlas holds
    bool fonts_found_ = false;
    bool whole_;  // all faces, not only the first frame's
};

}  // namespace orva
