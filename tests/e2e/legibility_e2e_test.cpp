// What the interactive widgets look like under the pointer and while pressed,
// read from the pixels of the real window: every state shows, and text stays
// readable on each state's fill.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>

#include "failure_picture.hpp"
#include "pixels.hpp"
#include "session.hpp"
#include "window_view.hpp"

namespace orva::e2e {
namespace {

// Relative luminance and contrast ratio as defined for WCAG 2.
double luminance(Rgb c) {
    const auto linear = [](int channel) {
        const double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double contrast(Rgb a, Rgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A framed widget's fill (its most common colour, clear of the rounded
// corners) and its text: of the colours that cover at least a few pixels, the
// one that stands out most from the fill (the cores of the glyphs; their
// anti-aliased edges lie between the two).
struct Look {
    Rgb fill;
    Rgb text;
};

int key(Rgb c) {
    return (c.r << 16) | (c.g << 8) | c.b;
}

Look look_of(const Image& img, const Box& box) {
    std::map<int, int> counts;
    std::map<int, Rgb> colours;
    for (int y = box.y + 3; y < box.bottom() - 3; ++y)
        for (int x = box.x + 3; x < box.right() - 3; ++x) {
            const Rgb c = img.at(x, y);
            ++counts[key(c)];
            colours[key(c)] = c;
        }
    Look look{};
    int most = 0;
    for (const auto& [k, n] : counts)
        if (n > most)
            most = n, look.fill = colours[k];
    double best = 0.0;
    for (const auto& [k, n] : counts)
        if (n >= 4 && contrast(colours[k], look.fill) > best)
            best = contrast(colours[k], look.fill), look.text = colours[k];
    return look;
}

class Legibility : public testing::Test {
  protected:
    // Where a widget of the window is, on the screen.
    void pointer_to(int x, int y) {
        const WindowGeometry g = s.x().geometry(s.window());
        s.x().xdotool(
            {"mousemove", std::to_string(g.x + x), std::to_string(g.y + y), "sleep", "0.05"});
    }
    // Waits until the pixel at (x, y) is off `colour`; the picture then.
    Image changed_from(int x, int y, Rgb colour, const char* what) {
        auto [img, ok] = s.wait_for([&](const Image& i) {
            return i.width() > x && i.height() > y && !near(i.at(x, y), colour, 3);
        });
        EXPECT_TRUE(ok) << what << ": the fill stays " << to_string(colour);
        if (!ok)
            keep_picture(img);
        return img;
    }
    enum class In { Open, Create, How };
    Box widget(const Image& img, In card, std::size_t index) {
        const View v = read_view(img, s.scale());
        if (!v.complete())
            return {};
        const Card& c = card == In::Open     ? v.open_card()
                        : card == In::Create ? v.create_card()
                                             : v.how_card();
        const auto widgets = widgets_in(img, c, s.scale());
        return index < widgets.size() ? widgets[index] : Box{};
    }

    Session s;
};

// Both collapsible headers keep their text readable, 3:1 at least, at rest,
// under the pointer and while pressed, and each state has its own fill: the
// How-it-works header with its INFO text, and the Create header, whose bright
// text sits on the same fills.
TEST_F(Legibility, HeaderTextStaysReadableWhenHoveredAndPressed) {
    for (const auto& [name, card, text] :
         {std::tuple{"How it works", In::How, INFO}, {"Create", In::Create, TEXT_BRIGHT}}) {
        SCOPED_TRACE(name);
        s.park_pointer();
        const auto [rest_img, ok] =
            s.wait_for([&](const Image& i) { return widget(i, card, 0).width > 0; });
        ASSERT_TRUE(ok) << "the header cannot be found";
        const Box header = widget(rest_img, card, 0);
        // A spot of the header right of its text, where only the fill shows.
        const int fx = header.right() - 12, fy = header.center_y();
        const Look rest = look_of(rest_img, header);

        pointer_to(header.center_x(), header.center_y());
        const Image hovered_img = changed_from(fx, fy, rest_img.at(fx, fy), "under the pointer");
        const Look hovered = look_of(hovered_img, header);

        s.x().xdotool({"mousedown", "1", "sleep", "0.05"});
        const Image pressed_img = changed_from(fx, fy, hovered_img.at(fx, fy), "while pressed");
        const Look pressed = look_of(pressed_img, header);
        s.x().xdotool({"mouseup", "1"});

        for (const auto& [state, look] :
             {std::pair{"at rest", rest}, {"hovered", hovered}, {"pressed", pressed}}) {
            EXPECT_TRUE(near(look.text, text, 6)) << state << ": text " << to_string(look.text);
            EXPECT_GE(contrast(look.text, look.fill), 3.0)
                << state << ": " << to_string(look.text) << " on " << to_string(look.fill);
        }
        EXPECT_GT(distance(rest.fill, hovered.fill), 8);
        EXPECT_GT(distance(hovered.fill, pressed.fill), 8);
        EXPECT_GT(distance(rest.fill, pressed.fill), 8);
    }
}

// The language toggle's TEXT_BRIGHT caption keeps 3:1 contrast on its fill
// under the pointer and while pressed, and each state has its own fill.
TEST_F(Legibility, ToggleCaptionStaysReadableWhenHoveredAndPressed) {
    s.park_pointer();
    const auto [rest_img, ok] = s.wait_for([&](const Image& i) {
        const View v = read_view(i, s.scale());
        return v.complete() && read_toggles(i, v);
    });
    ASSERT_TRUE(ok) << "the language toggles cannot be found";
    const Toggles toggles = *read_toggles(rest_img, read_view(rest_img, s.scale()));
    ASSERT_FALSE(toggles.en_selected);
    // "EN", unselected at start. Its fill reaches past the caption on each
    // side; the spot just left of the caption shows the fill alone.
    const Box caption = toggles.en;
    const Box around{caption.x - 3, caption.y - 3, caption.width + 6, caption.height + 6};
    const int fx = caption.x - 2, fy = caption.center_y();

    pointer_to(caption.center_x(), caption.center_y());
    const Image hovered_img = changed_from(fx, fy, PANEL_FILL, "under the pointer");
    const Look hovered = look_of(hovered_img, around);
    s.x().xdotool({"mousedown", "1", "sleep", "0.05"});
    const Image pressed_img = changed_from(fx, fy, hovered_img.at(fx, fy), "while pressed");
    const Look pressed = look_of(pressed_img, around);
    s.x().xdotool({"mouseup", "1"});

    for (const auto& [state, look] : {std::pair{"hovered", hovered}, {"pressed", pressed}}) {
        EXPECT_TRUE(near(look.text, TEXT_BRIGHT, 6)) << state << ": text " << to_string(look.text);
        EXPECT_GE(contrast(look.text, look.fill), 3.0)
            << state << ": " << to_string(look.text) << " on " << to_string(look.fill);
    }
    EXPECT_GT(distance(hovered.fill, pressed.fill), 8);
}

// The Open button's INFO fill turns a darker shade of INFO under the pointer
// and a darker one still while pressed, as every button shows its states.
TEST_F(Legibility, OpenButtonShowsHoverAndPressedShadesOfInfo) {
    const auto [rest_img, ok] =
        s.wait_for([&](const Image& i) { return widget(i, In::Open, 1).width > 0; });
    ASSERT_TRUE(ok) << "the Open button cannot be found";
    const Box button = widget(rest_img, In::Open, 1);
    // Left of the caption, next to the pointer: a tooltip never covers it.
    const int fx = button.x + 4, fy = button.center_y();
    const Rgb rest = rest_img.at(fx, fy);

    pointer_to(fx + 2, fy);
    const Rgb hovered = changed_from(fx, fy, rest, "under the pointer").at(fx, fy);
    s.x().xdotool({"mousedown", "1", "sleep", "0.05"});
    const Rgb pressed = changed_from(fx, fy, hovered, "while pressed").at(fx, fy);
    s.x().xdotool({"mouseup", "1"});

    EXPECT_TRUE(near(rest, INFO, 3)) << to_string(rest);
    // A shade of INFO: each channel scaled by one factor.
    for (const auto& [state, fill, at_most] :
         {std::tuple{"hovered", hovered, 0.95}, {"pressed", pressed, 0.80}}) {
        const double factor = fill.b / double(INFO.b);
        EXPECT_LE(factor, at_most) << state << ": " << to_string(fill);
        EXPECT_NEAR(fill.r, INFO.r * factor, 3) << state << ": " << to_string(fill);
        EXPECT_NEAR(fill.g, INFO.g * factor, 3) << state << ": " << to_string(fill);
    }
    EXPECT_GT(distance(hovered, pressed), 8);
}

}  // namespace
}  // namespace orva::e2e
