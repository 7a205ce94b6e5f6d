#include "toolkit/fonts.hpp"

#include "toolkit/imgui_internals.hpp"

namespace orva {

int decode_utf8_char(unsigned int& c, const char* at, const char* end) {
    return ImTextCharFromUtf8(&c, at, end);
}

void use_stb_truetype(ImFontAtlas& atlas) {
    atlas.FontBuilderIO = ImFontAtlasGetBuilderForStbTruetype();
}

}  // namespace orva
