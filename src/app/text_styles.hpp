// The named text styles: what each kind of text is drawn with, face and size.
// The sections draw with these names and the font loader rasterises exactly
// this table, so a size cannot be drawn without being loaded.
#pragma once

#include <cstddef>
#include <iterator>

namespace orva {

enum class Face { Proportional, Monospace };

enum class TextStyle {
    Body,          // labels that set no size of their own; ImGui's default font
    Button,        // button captions and collapsible headers: the same font as Body
    Heading,       // the window's title
    SectionTitle,  // the Open card's heading
    CardTitle,     // the title line of a status card
    Subtitle,      // the line under the title
    Note,          // hints, notes and the explanation
    Monospace,     // the opened working configuration; keep it last
};

struct TextStyleSpec {
    TextStyle style;
    Face face;
    float points;
};

// Indexed by TextStyle. Body comes first: the loader adds it first, which makes
// it ImGui's default font.
inline constexpr TextStyleSpec TEXT_STYLES[] = {
    {TextStyle::Body, Face::Proportional, 15.5f},
    {TextStyle::Button, Face::Proportional, 15.5f},
    {TextStyle::Heading, Face::Proportional, 24.0f},
    {TextStyle::SectionTitle, Face::Proportional, 17.0f},
    {TextStyle::CardTitle, Face::Proportional, 16.0f},
    {TextStyle::Subtitle, Face::Proportional, 14.0f},
    {TextStyle::Note, Face::Proportional, 13.0f},
    {TextStyle::Monospace, Face::Monospace, 14.0f},
};

constexpr bool indexed_by_style() {
    for (std::size_t i = 0; i < std::size(TEXT_STYLES); ++i) {
        if (static_cast<std::size_t>(TEXT_STYLES[i].style) != i) {
            return false;
        }
    }
    return static_cast<std::size_t>(TextStyle::Monospace) + 1 == std::size(TEXT_STYLES);
}
static_assert(indexed_by_style(), "one entry per TextStyle, in the enum's order");

constexpr const TextStyleSpec& spec_of(TextStyle style) {
    return TEXT_STYLES[static_cast<std::size_t>(style)];
}

}  // namespace orva
