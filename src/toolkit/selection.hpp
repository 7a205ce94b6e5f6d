// The selection background, in text fields and behind a selected language
// toggle: a colour's premultiplied bytes added to what lies beneath, which
// keeps 1 - alpha of itself. ImGui's renderer blends straight alpha, with
// which no colour gives that result over every background (the straight blue
// would have to be 367), so these fills switch the renderer's blending for
// themselves alone.
#pragma once

#include <imgui.h>

namespace orva {

// The splitter that puts a fill beneath an item drawn before it, one for the
// whole run; an underlay is drawn whole before the next one begins. ImGui
// reserves index room for every character of a text it draws, shown or not,
// so after a long paste the channel of a field's text is the size of its
// index list: a splitter made for each item would allocate that anew in every
// frame and free it, so wipe it whole (toolkit/memory.hpp), which cost more
// than drawing the text. It holds draw commands and indices only; vertices
// stay in the draw list's own buffer.
ImDrawListSplitter& underlay_splitter();

// Fills the rectangle from `min` to `max` with `colour`, premultiplied.
void add_selection_fill(ImDrawList* draw_list, ImVec2 min, ImVec2 max, ImU32 colour,
                        float rounding = 0.0f);

// Around one masked single-line text field: its fill and its selection go
// beneath its text, the selection premultiplied. ImGui's own fill and
// selection are hidden while the field is drawn. Every character of a masked
// field is one mask glyph wide, which gives the selection's extent.
class FieldUnderlay {
  public:
    // `selection`: the colour of the selection's fill.
    explicit FieldUnderlay(ImU32 selection);
    // After the field, the last item: draws the fill and the selection.
    void finish();
    FieldUnderlay(const FieldUnderlay&) = delete;
    FieldUnderlay& operator=(const FieldUnderlay&) = delete;

  private:
    ImDrawListSplitter& splitter_;
    ImDrawList* draw_list_;
    ImU32 fill_;
    ImU32 selection_;
};

}  // namespace orva
