// Whether a frame would put a new picture on screen. Under input most frames
// draw exactly what the last one drew (the pointer crossing an empty stretch
// of the panel, a key that changes nothing): laid out they must be, since
// that is where ImGui takes the input, but rendering and swapping them again
// would cost the rasteriser a whole frame (software GL) for the same pixels.
#pragma once

#include <cstdint>

#include <imgui.h>

namespace orva {

class FramePicture {
  public:
    // Whether `data` draws anything other than the frame last passed here
    // (always, the first time and after forget()); remembers it either way.
    // Only a digest is kept, not the geometry, which spells out every text
    // drawn, the opened working configuration among them.
    bool changed(const ImDrawData& data);
    // The screen no longer shows the last picture: the window was exposed or
    // resized, or the font texture was made anew under the same name.
    void forget() { known_ = false; }

  private:
    std::uint64_t digest_ = 0;
    bool known_ = false;
};

}  // namespace orva
