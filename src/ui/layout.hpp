// Small layout pieces shared by the panel and the sections: vertical space,
// coloured labels, rows of vertically centred items and the card.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include <imgui.h>

#include "fonts/font_atlas.hpp"
#include "toolkit/work_area.hpp"

namespace orva {

// `points` of empty space on top of the style's item spacing, so the gap to the
// next item is spacing + points.
void space(float points);

// A label in `colour` in the text style `style` that wraps at the available
// width. Drawn as data: the text is never a format string.
void label(std::string_view probe_name, std::string_view text, ImU32 colour,
           TextStyle style = TextStyle::Body);

// A collapsible section header in `colour` and the Button text style, closed at first, on fills
// under the pointer and while pressed on which that text stays legible. Its identity is the hash of
// `text`, so each language keeps its own open or closed state. Returns whether the section is open.
[[nodiscard]] bool section_header(std::string_view probe_name, const std::string& text,
                                  ImU32 colour);

// A row of items laid out left to right, each centred vertically in a row of
// `height` window units. Call place() with an item's height before drawing it.
class Row {
  public:
    explicit Row(float height);
    ~Row();
    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;

    // Puts the cursor for an item `item_height` window units high after the previous one.
    void place(float item_height);
    // The same at the screen position `x`.
    void place_at(float x, float item_height);
    float right() const { return right_; }

  private:
    float left_;
    float right_;
    float top_;
    float height_;
    bool first_ = true;
};

// Height of a single line of text at the current font.
inline float line_height() {
    return ImGui::GetFontSize();
}
// Height of a framed widget (button, field, header) with `padding_y` window units of padding.
inline float frame_height(float padding_y) {
    return ImGui::GetFontSize() + 2.0f * padding_y;
}

// The common card: fill and 1-point border drawn behind the content once its
// height is known, corner rounding 10, inner margin 14, the full width of the
// enclosing flow. It is one item of that flow. Cards do not nest: each splits
// the window's draw list in two.
class Card {
  public:
    Card(ImU32 fill, ImU32 border);
    ~Card();
    Card(const Card&) = delete;
    Card& operator=(const Card&) = delete;

  private:
    ImU32 fill_;
    ImU32 border_;
    ImVec2 min_;
    float width_;
    RightEdges saved_edges_{};
};

// Draws `content` inside a card of `fill` and `border`.
template <class Content>
void card_frame(ImU32 fill, ImU32 border, Content&& content) {
    Card card(fill, border);
    std::forward<Content>(content)();
}

}  // namespace orva
