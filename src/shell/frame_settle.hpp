// Whether a frame left work for the next one. A frame draws from the input
// and from what the frames before it left behind: ImGui's carried state
// (toolkit/frame_state.hpp) and the application's own (the language, the
// outcome shown, the vault indicator, whether a code is empty). Once a frame changed none of it,
// the next frame would draw the same picture: the window rests until input comes.
#pragma once

#include <cstdint>

#include "app/state.hpp"

namespace orva {

class FrameSettle {
  public:
    // After a frame: true when it changed what the next frame starts from
    // (always, the first time).
    bool changed(const SafeApp& app);

  private:
    std::uint64_t digest_ = 0;
    bool known_ = false;
};

}  // namespace orva
