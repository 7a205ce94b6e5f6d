// What of ImGui's own state carries from one frame into the next one's
// picture: who is hovered, active or focused, navigation and focus requests
// still to be served, windows and popups appearing or hidden for a frame.
// When none of it changed in a frame, a next frame given the same input draws
// the same picture, so the window need not lay one out until input comes.
// Timers (hover, activity) are left out: they tick every frame and change no
// picture of this program (it has no delayed tooltips); so are the texts being
// edited, which a field draws in the frame that edits them.
#pragma once

#include <cstdint>

namespace orva {

// A digest of that state in the current context, read after ImGui::Render.
std::uint64_t carried_state_digest();

}  // namespace orva
