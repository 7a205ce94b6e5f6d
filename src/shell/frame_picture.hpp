// Whether a frame would put a new picture on screen, and where. Under input
// most frames draw exactly what the last one drew (the pointer crossing an
// empty stretch of the panel, a key that changes nothing): laid out they
// must be, since that is where ImGui takes the input, but rendering them
// again would cost the rasteriser a whole frame (software GL) for the same
// pixels. And a hover changes a button, not the window: where the screen's
// picture is kept between frames, only the tiles whose triangles changed are
// repainted.
#pragma once

#include <cstdint>
#include <vector>

#include <imgui.h>

#include "toolkit/region_clip.hpp"

namespace orva {

class FramePicture {
  public:
    // Framebuffer pixels on a side of the tiles compared.
    static constexpr int TILE = 32;

    // Digests `data` and tells whether it draws anything other than the
    // picture on screen (always while that is unknown). Only digests are
    // kept, not the geometry, which spells out every text drawn, the opened
    // working configuration among them.
    bool differs(const ImDrawData& data);
    // Where the picture last digested differs from the one on screen: the
    // bounds of the tiles whose triangles (with their clip rectangles and
    // textures, in drawing order) changed; the whole framebuffer while the
    // screen's picture is unknown.
    PixelRect changed_rect() const;
    // The picture last digested is now on screen.
    void shown();
    // The screen no longer shows a known picture: the window was exposed or
    // resized, or the font texture was made anew under the same name.
    void forget() { known_ = false; }

  private:
    struct Digests {
        std::uint64_t whole = 0;  // sizes, scale, commands: what no tile shows
        int columns = 0, rows = 0, width = 0, height = 0;
        std::vector<std::uint64_t> tiles;
    };
    Digests last_;
    Digests screen_;
    bool known_ = false;
};

}  // namespace orva
