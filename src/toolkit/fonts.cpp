/*
 * Forwards to ImGui's internals so that callers include only its public header.
 */
#include "toolkit/fonts.hpp"

#include "toolkit/imgui_internals.hpp"

namespace orva {

int decode_utf8_char(unsigned int& c, const char* at, const char* end) {
    return ImTextCharFromUtf8(&c, at, end);
}

void use_stb_truetype(ImFontAtlas& atlas) {
    // Has to be set before the atlas is built.
    atlas.FontBuilderIO = ImFontAtlasGetBuilderForStbTruetype();
}

float built_font_pixels(float pixels) {
#if IMGUI_VERSION_NUM >= 19000
    // Drops the fraction without rounding: 18.75 gives 18.
    return static_cast<float>(static_cast<int>(pixels));
#else
    return pixels;
#endif
}

}  // namespace orva
