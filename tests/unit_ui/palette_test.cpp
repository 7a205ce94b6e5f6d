// The window's colours against the numbers they are drawn to, written here as
// the design gives them: the frame tests compare what is drawn with these
// constants, so a constant that drifts would drift with every picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/palette.hpp"

namespace orva {
namespace {

// "#RRGGBB/AA" from the bytes as they lie in memory: red, green, blue, alpha.
std::string bytes_of(ImU32 colour) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X/%02X", (colour >> IM_COL32_R_SHIFT) & 0xFF,
                  (colour >> IM_COL32_G_SHIFT) & 0xFF, (colour >> IM_COL32_B_SHIFT) & 0xFF,
                  (colour >> IM_COL32_A_SHIFT) & 0xFF);
    return text;
}

TEST(Palette, EveryColourHasTheBytesOfTheDesign) {
    const struct {
        const char* name;
        ImU32 colour;
        const char* design;
    } colours[] = {
        {"PANEL_FILL", PANEL_FILL, "#121418/FF"},
        {"CARD_FILL", CARD_FILL, "#1E2128/FF"},
        {"CARD_STROKE", CARD_STROKE, "#363A44/FF"},
        {"TEXT_BRIGHT", TEXT_BRIGHT, "#E2E6EE/FF"},
        {"TEXT_DIM", TEXT_DIM, "#969CA8/FF"},
        {"GOOD", GOOD, "#4AC98D/FF"},
        {"BAD", BAD, "#F07171/FF"},
        {"INFO", INFO, "#60A5FA/FF"},
        {"GOOD_FILL", GOOD_FILL, "#162C22/FF"},
        {"BAD_FILL", BAD_FILL, "#301C1E/FF"},
        // Red 68, green 120, blue 184, alpha 128, premultiplied.
        {"SELECTION", SELECTION, "#4478B8/80"},
    };
    for (const auto& c : colours) {
        EXPECT_EQ(bytes_of(c.colour), c.design) << c.name;
    }
}

}  // namespace
}  // namespace orva
