// Fonts: found through fontconfig, one ImFont per (face, size) of the text
// styles, built at the display's content scale so that text is rasterised,
// not magnified.
#pragma once

#include <span>

#include <imgui.h>

#include "text_styles.hpp"

namespace orva {

// Loads the (face, size) of every text style into `atlas` at `scale` pixels
// per point, once for styles that share them, in the table's order: Body's
// font is added first, so it is ImGui's default.
// Families are chosen through fontconfig to cover Latin, Cyrillic and the marks;
// a code point the chosen family lacks is merged in from a fallback font.
// Returns false when no font file could be found (ImGui's own font stands in).
bool load_fonts(ImFontAtlas& atlas, float scale);

// The loaded font of `style`. A style whose face loaded but whose size did not
// is a fault: it stops a debug build; elsewhere, and when no file of the face
// could be found at all, the atlas's default font stands in.
ImFont* font_for(TextStyle style);

// Every code point outside ASCII that the window draws: the Cyrillic letters of
// the Ukrainian texts and the marks, dashes, ellipsis and quotation marks.
std::span<const ImWchar> required_code_points();

}  // namespace orva
