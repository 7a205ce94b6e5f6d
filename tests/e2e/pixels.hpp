// Pictures of the window and what can be read from them: colours, the cards
// and the widgets inside them. Edges are anti-aliased, so colours are compared
// with a tolerance and sampled away from edges.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orva::e2e {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// The window's palette, written down here independently of the program.
inline constexpr Rgb PANEL_FILL{0x12, 0x14, 0x18};
inline constexpr Rgb CARD_FILL{0x1E, 0x21, 0x28};
inline constexpr Rgb CARD_STROKE{0x36, 0x3A, 0x44};
inline constexpr Rgb TEXT_BRIGHT{0xE2, 0xE6, 0xEE};
inline constexpr Rgb TEXT_DIM{0x96, 0x9C, 0xA8};
inline constexpr Rgb GOOD{0x4A, 0xC9, 0x8D};
inline constexpr Rgb BAD{0xF0, 0x71, 0x71};
inline constexpr Rgb INFO{0x60, 0xA5, 0xFA};
inline constexpr Rgb GOOD_FILL{0x16, 0x2C, 0x22};
inline constexpr Rgb BAD_FILL{0x30, 0x1C, 0x1E};

// Largest per-channel difference.
int distance(Rgb a, Rgb b);
bool near(Rgb a, Rgb b, int tolerance = 4);
std::string to_string(Rgb c);

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    int right() const { return x + width; }    // one past the last column
    int bottom() const { return y + height; }  // one past the last row
    int center_x() const { return x + width / 2; }
    int center_y() const { return y + height / 2; }
    bool operator==(const Box&) const = default;
};
std::string to_string(const Box& b);

class Image {
  public:
    Image() = default;
    Image(int width, int height) : width_(width), height_(height), pixels_(width * height) {}
    int width() const { return width_; }
    int height() const { return height_; }
    Rgb at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    void set(int x, int y, Rgb c) { pixels_[static_cast<std::size_t>(y) * width_ + x] = c; }
    bool operator==(const Image&) const = default;
    // Binary PPM (P6); enough for a failing test to leave a picture behind.
    bool save_ppm(const std::filesystem::path& path) const;

  private:
    int width_ = 0, height_ = 0;
    std::vector<Rgb> pixels_;
};

// How many pixels of `area` lie within `tolerance` of `colour`.
int count_near(const Image& img, const Box& area, Rgb colour, int tolerance = 6);

// A framed card: its outer box and the colours sampled from its straight
// edges, away from the rounded corners.
struct Card {
    Box box;
    Rgb fill;
    Rgb stroke;
};

// Every card on the panel, top to bottom. A card is found by the column at
// `probe_x` (inside every card's inner margin, clear of its content) being
// off the panel colour for at least `min_height` rows; its edges are then
// found where the panel colour starts again.
std::vector<Card> find_cards(const Image& img, int probe_x, int min_height);

// Widgets (fields, buttons, framed headers) inside `area`: connected regions
// that differ from `background`, at least `min_width` × `min_height`, sorted
// top to bottom, then left to right.
std::vector<Box> find_widgets(const Image& img, const Box& area, Rgb background, int min_width,
                              int min_height);

// The bounding box of the pixels of `area` within `tolerance` of `colour`.
std::optional<Box> bounds_of(const Image& img, const Box& area, Rgb colour, int tolerance = 3);

}  // namespace orva::e2e
