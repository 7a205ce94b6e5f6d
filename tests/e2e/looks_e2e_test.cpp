// Exact looks of the real window, measured in its pixels against the numbers
// the window is drawn to, written down here: the card's shape at scale 1 and
// 2, and the selection background, a premultiplied colour, over a code field
// and behind the selected language toggle.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "failure_picture.hpp"
#include "pixels.hpp"
#include "session.hpp"
#include "window_view.hpp"

namespace orva::e2e {
namespace {

// The selection background's premultiplied bytes: red, green, blue, alpha.
constexpr int SELECTION[4] = {68, 120, 184, 128};

// The selection over `beneath`: its bytes plus what is left of the pixel.
Rgb selection_over(Rgb beneath) {
    const double keep = 1.0 - SELECTION[3] / 255.0;
    const auto channel = [&](int own, int under) {
        return static_cast<int>(std::lround(own + keep * under));
    };
    return {channel(SELECTION[0], beneath.r), channel(SELECTION[1], beneath.g),
            channel(SELECTION[2], beneath.b)};
}

// The most common colour of `area` at least `apart` from `other`.
std::optional<Rgb> most_common(const Image& img, const Box& area, Rgb other, int apart) {
    std::map<int, int> counts;
    std::optional<Rgb> best;
    int most = 0;
    for (int y = area.y; y < area.bottom(); ++y) {
        for (int x = area.x; x < area.right(); ++x) {
            const Rgb c = img.at(x, y);
            if (distance(c, other) < apart) {
                continue;
            }
            const int n = ++counts[(c.r << 16) | (c.g << 8) | c.b];
            if (n > most) {
                most = n, best = c;
            }
        }
    }
    return best;
}

int px(double points, double scale) {
    return static_cast<int>(std::lround(points * scale));
}

// A card's box to the pixel: its edges where the panel ends, across the middle
// of each side (the cards are found by a column that crosses the corners).
Box exact_box(const Image& img, const Box& found) {
    const auto off_panel = [&](int x, int y) { return !near(img.at(x, y), PANEL_FILL, 2); };
    int top = found.y - 4, bottom = found.bottom() + 4, left = found.x - 4,
        right = found.right() + 4;
    while (!off_panel(found.center_x(), top)) {
        ++top;
    }
    while (!off_panel(found.center_x(), bottom - 1)) {
        --bottom;
    }
    while (!off_panel(left, found.center_y())) {
        ++left;
    }
    while (!off_panel(right - 1, found.center_y())) {
        --right;
    }
    return {left, top, right - left, bottom - top};
}

// The card: fill and border as given, the border 1 point wide, the corners
// rounded by 10 points, the content 14 points inside the border, and no
// margin outside it (a card starts at the panel's 18-point margin, and the
// gap to the next card is the 8 points of item spacing and the 10 of space
// put between them).
TEST(Looks, CardsHaveTheirShapeAtScaleOneAndTwo) {
    for (const int dpi : {96, 192}) {
        const double scale = dpi / 96.0;
        SCOPED_TRACE("scale " + std::to_string(scale));
        Session s({.screen_width = 1500, .screen_height = 1400, .dpi = dpi});
        auto [img, ok] = s.wait_for([&](const Image& i) {
            const View v = read_view(i, scale);
            return v.complete() && widgets_in(i, v.open_card(), scale).size() == 2;
        });
        ASSERT_TRUE(ok) << "the cards and the Open card's field cannot be found";
        const View v = read_view(img, scale);
        const Card& card = v.vault_card();
        const Box b = exact_box(img, card.box);
        const Box next = exact_box(img, v.open_card().box);

        // Rows of border at the middle of the top edge.
        int border_rows = 0;
        while (near(img.at(b.center_x(), b.y + border_rows), CARD_STROKE, 6)) {
            ++border_rows;
        }
        // The corner's r x r square: about as many of its pixels show the
        // panel alone as have their centres outside the circle of radius r
        // about its inner corner (the anti-aliased edge takes a few).
        const int r = px(10, scale);
        int outside = 0, outside_expected = 0;
        for (int j = 0; j < r; ++j) {
            for (int i = 0; i < r; ++i) {
                outside += near(img.at(b.x + i, b.y + j), PANEL_FILL, 3);
                outside_expected += std::hypot(r - (i + 0.5), r - (j + 0.5)) > r;
            }
        }
        const Box field = widgets_in(img, v.open_card(), scale).at(0);

        EXPECT_TRUE(near(card.fill, CARD_FILL, 2)) << "fill " << to_string(card.fill);
        EXPECT_TRUE(near(card.stroke, CARD_STROKE, 2)) << "border " << to_string(card.stroke);
        EXPECT_EQ(border_rows, px(1, scale)) << "border width";
        EXPECT_NEAR(outside, outside_expected, 3 * scale) << "corner rounding";
        EXPECT_NEAR(field.x - next.x, px(14, scale), 1) << "inner margin";
        EXPECT_NEAR(b.x, px(18, scale), 1) << "outer margin, left";
        EXPECT_NEAR(next.y - b.bottom(), px(18, scale), 1) << "outer margin, below";
        if (testing::Test::HasFailure()) {
            keep_picture(img);
        }
    }
}

TEST(Looks, SelectionIsPremultipliedOverAFieldAndBehindTheSelectedToggle) {
    Session s;
    // At start "UK" is selected: the selection over the panel.
    auto [img, ok] = s.wait_for([&](const Image& i) {
        const View v = read_view(i, 1.0);
        return v.complete() && read_toggles(i, v);
    });
    ASSERT_TRUE(ok) << "the language toggles cannot be found";
    const Toggles toggles = *read_toggles(img, read_view(img, 1.0));
    ASSERT_FALSE(toggles.en_selected);
    const std::optional<Rgb> toggle = most_common(img, toggles.uk, PANEL_FILL, 8);
    ASSERT_TRUE(toggle);
    EXPECT_LE(distance(*toggle, selection_over(PANEL_FILL)), 2)
        << "behind the toggle: " << to_string(*toggle);

    // A code typed and selected whole: the selection over the field's fill.
    const Rgb field_fill{0x24, 0x37, 0x54};  // the scheme's field fill over the card
    type_access_code(s, "abcdefghijkl");
    s.press("ctrl+a");
    const auto field_of = [](const Image& i) {
        const View v = read_view(i, 1.0);
        const auto widgets = v.complete() ? widgets_in(i, v.open_card(), 1.0) : std::vector<Box>{};
        return widgets.empty() ? Box{} : widgets.front();
    };
    const auto selected = [&](const Image& i) {
        const std::optional<Rgb> c = most_common(i, field_of(i), field_fill, 12);
        return c && distance(*c, field_fill) > 40;
    };
    std::tie(img, ok) = s.wait_for(selected);
    ASSERT_TRUE(ok) << "no selection shows in the field";
    const Box field = field_of(img);
    const Rgb fill = img.at(field.right() - 6, field.center_y());
    const std::optional<Rgb> selection = most_common(img, field, field_fill, 12);
    EXPECT_LE(distance(fill, field_fill), 2) << "field fill " << to_string(fill);
    EXPECT_LE(distance(*selection, Rgb{0x56, 0x93, 0xE2}), 2)
        << "selection over the field: " << to_string(*selection);
    EXPECT_LE(distance(*selection, selection_over(fill)), 2)
        << "selection over the field: " << to_string(*selection);
    if (testing::Test::HasFailure()) {
        keep_picture(img);
    }
}

}  // namespace
}  // namespace orva::e2e
