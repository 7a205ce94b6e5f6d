// The visual style and the application record made before the first frame.
#pragma once

#include <imgui.h>

namespace orva {

// The selection background. The intended look is INFO at half intensity with
// premultiplied bytes 68, 120, 184, 128; ImGui blends straight alpha, and the
// un-premultiplied blue would be 367, so this is the straight-alpha colour that
// gives exactly that result over the panel fill (and within a few levels of it
// over the other dark backgrounds).
inline constexpr ImU32 SELECTION = IM_COL32(97, 168, 255, 190);

// Installs the dark scheme with this program's spacing, padding, rounding and
// selection colour, every size multiplied by `scale` pixels per point.
void install_style(float scale);

// Pixels per point of the installed style.
float ui_scale();

// `points` in pixels at the installed scale.
inline float pt(float points) {
    return points * ui_scale();
}

}  // namespace orva
