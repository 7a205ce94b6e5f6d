// The current window's working area, which ImGui's public API does not let a
// caller narrow: a card moves its right edge in so that wrapping, widths and
// headers stop at the card's inner margin.
#pragma once

#include <imgui.h>

namespace orva {

// The right edges of the window's working area and content region.
struct RightEdges {
    float work;
    float content;
};

RightEdges right_edges();
void set_right_edges(const RightEdges& edges);

// The next window begun keeps its scroll at the top left (internal in 1.86).
void keep_next_window_unscrolled();

// The horizontal padding the current window was begun with.
float window_padding_x();

}  // namespace orva
