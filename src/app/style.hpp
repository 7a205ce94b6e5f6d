// The visual style, installed before the first frame and again whenever the
// display's scale changes, and the scale it was installed at.
#pragma once

#include <imgui.h>

namespace orva {

// Installs the dark scheme with this program's spacing, padding, rounding and
// selection colour, every size multiplied by `scale` window units (ImGui's
// coordinates) per point.
void install_style(float scale);

// Window units per point of the installed style.
float ui_scale();

// `points` in window units at the installed scale.
inline float pt(float points) {
    return points * ui_scale();
}

}  // namespace orva
