// Fonts: found through fontconfig, one ImFont per size the window draws, built
// at the display's content scale so that text is rasterised, not magnified.
#pragma once

#include <span>

#include <imgui.h>

namespace orva {

// Text sizes in points.
inline constexpr float HEADING_SIZE = 24.0f;
inline constexpr float BODY_SIZE = 15.5f;  // labels without a size, buttons, headers
inline constexpr float MONO_SIZE = 14.0f;  // the opened working configuration
inline constexpr float SMALL_SIZE = 12.5f;

enum class Face { Proportional, Monospace };

// Loads every (face, size) the window uses into `atlas` at `scale` pixels per
// point: proportional 24, 17, 16, 15.5, 14, 13, 12.5 and monospace 14. The
// 15.5-point proportional font is added first, so it is ImGui's default.
// Families are chosen through fontconfig to cover Latin, Cyrillic and the marks;
// a code point the chosen family lacks is merged in from a fallback font.
// Returns false when no font file could be found (ImGui's own font stands in).
bool load_fonts(ImFontAtlas& atlas, float scale);

// The loaded font of `face` at `points` (one of the sizes above), or the
// atlas's default font when that size was not loaded.
ImFont* font_for(Face face, float points);

// Every code point outside ASCII that the window draws: the Cyrillic letters of
// the Ukrainian texts and the marks, dashes, ellipsis and quotation marks.
std::span<const ImWchar> required_code_points();

}  // namespace orva
