// What the fonts take from ImGui's internals: its UTF-8 decoder (the one its
// text drawing uses, so the code points planned are those drawn) and the
// choice of the stb_truetype builder.
#pragma once

#include <imgui.h>

namespace orva {

// Decodes one code point at `at`, before `end`, into `c`; returns the bytes
// it took (0 at the end of the text).
int decode_utf8_char(unsigned int& c, const char* at, const char* end);

// The atlas rasterises with stb_truetype, which keeps fractional sizes such
// as 15.5 exactly.
void use_stb_truetype(ImFontAtlas& atlas);

// The pixel size a font added at `pixels` is built at: ImGui 1.90 truncates
// each font's size to whole pixels as it builds the atlas (15.5 becomes 15).
float built_font_pixels(float pixels);

}  // namespace orva
