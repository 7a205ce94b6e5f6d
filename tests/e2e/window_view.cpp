/*
 * Turns a window picture into positions a test can check, and drives the window by clicking what
 * it finds there. read_view locates the cards from top to bottom; the View methods, widgets_in and
 * read_toggles then derive bands, fields, buttons and language captions from them by order, size
 * and colour. The user actions at the end take a picture, find their target in it, click or type,
 * and those that open, close or switch something wait until a later picture shows the new state.
 * An action that cannot find its target or reach that state throws.
 */
#include "window_view.hpp"

#include <stdexcept>

namespace orva::e2e {

namespace {

// Rounds to the nearest pixel: 25 points at scale 1.5 are 37.5, which gives 38. The cast
// truncates, so this holds for non-negative lengths only.
int scaled(double points, double scale) {
    return static_cast<int>(points * scale + 0.5);
}

// The panel's inner margin, in points.
constexpr double MARGIN = 18.0;

}  // namespace

View read_view(const Image& img, double scale) {
    View v;
    v.scale = scale;
    // An empty picture gives a view with no cards instead of a search in it.
    if (img.width() == 0) {
        return v;
    }
    // A column inside every card's inner margin: past the frame and the
    // rounded corner, short of the content.
    v.cards = find_cards(img, scaled(MARGIN + 7, scale), scaled(30, scale));
    return v;
}

// The status card takes the fourth place, between Create and How it works, so it needs five cards.
// With only four, cards[3] is How it works.
std::optional<Card> View::status_card() const {
    if (cards.size() < 5) {
        return std::nullopt;
    }
    const Card& c = cards[3];
    // An ordinary card fill here means that the fourth card is not a status card.
    if (near(c.fill, CARD_FILL, 4)) {
        return std::nullopt;
    }
    return c;
}

bool View::shows_opened() const {
    const std::optional<Card> card = status_card();
    return card && near(card->fill, GOOD_FILL, 3);
}

bool View::shows_refused() const {
    const std::optional<Card> card = status_card();
    return card && near(card->fill, BAD_FILL, 3);
}

// The gap between the Create card and whichever card follows it. While a status card is shown that
// is the status card, so callers rule it out first. With fewer than four cards, at() throws.
Box View::status_band(int window_width) const {
    const int top = create_card().box.bottom();
    const int bottom = cards.at(3).box.y;
    return {0, top, window_width, bottom - top};
}

Box View::header_band(int window_width) const {
    const int top = scaled(MARGIN, scale);
    return {0, top, window_width, vault_card().box.y - top};
}

// Drops two pixels on each side, at any scale, to leave out the card's stroke: x 18 and width 604
// become 20 and 600.
Box inside(const Card& card) {
    const Box& b = card.box;
    return {b.x + 2, b.y + 2, b.width - 4, b.height - 4};
}

std::vector<Box> widgets_in(const Image& img, const Card& card, double scale) {
    return find_widgets(img, inside(card), card.fill, scaled(40, scale), scaled(20, scale));
}

std::optional<Toggles> read_toggles(const Image& img, const View& view) {
    const double s = view.scale;
    // The header row: the first line of the panel, at its right end.
    const Box row{img.width() * 6 / 10, scaled(MARGIN, s), img.width() * 4 / 10 - scaled(MARGIN, s),
                  scaled(34, s)};
    const auto highlights = find_widgets(img, row, PANEL_FILL, scaled(12, s), scaled(12, s));
    // The selected language is the one highlighted box; none or several means the row cannot be
    // read.
    if (highlights.size() != 1) {
        return std::nullopt;
    }
    const Box lit = highlights.front();
    // The other caption is bare text, bright on the panel, beside the highlight.
    const Box right_of{lit.right() + 1, lit.y, row.right() - lit.right() - 1, lit.height};
    const Box left_of{lit.x - scaled(60, s), lit.y, scaled(60, s) - 1, lit.height};
    // Ukrainian stands left of English, so bright text to the right of the highlight means
    // Ukrainian is selected.
    if (auto en = bounds_of(img, right_of, TEXT_BRIGHT, 60)) {
        return Toggles{lit, *en, false};
    }
    if (auto uk = bounds_of(img, left_of, TEXT_BRIGHT, 60)) {
        return Toggles{*uk, lit, true};
    }
    return std::nullopt;
}

namespace {

View current(Session& s, const Image& img) {
    return read_view(img, s.scale());
}

// One widget is the header alone; three are the header, the code field and the button. An
// incomplete view gives none, so waiting callers keep waiting.
std::vector<Box> create_widgets(Session& s, const Image& img) {
    const View v = current(s, img);
    if (!v.complete()) {
        return {};
    }
    return widgets_in(img, v.create_card(), s.scale());
}

void require(bool held, const char* what) {
    if (!held) {
        throw std::runtime_error(what);
    }
}

Box open_widget(Session& s, std::size_t index) {
    const auto [img, ok] = s.wait_for([&](const Image& i) {
        const View v = current(s, i);
        return v.complete() && widgets_in(i, v.open_card(), s.scale()).size() == 2;
    });
    require(ok, "the Open card does not show a field and a button");
    const View v = current(s, img);
    return widgets_in(img, v.open_card(), s.scale()).at(index);
}

}  // namespace

void open_create_section(Session& s) {
    s.park_pointer();
    const auto [img, shown] =
        s.wait_for([&](const Image& i) { return create_widgets(s, i).size() >= 1; });
    require(shown, "the Create card shows no header");
    const auto widgets = create_widgets(s, img);
    // A click on the header toggles the section, so one already open must be left alone.
    if (widgets.size() == 3) {
        return;
    }
    s.click(widgets.front());
    s.park_pointer();
    require(s.wait_for([&](const Image& i) { return create_widgets(s, i).size() == 3; }).second,
            "the Create section did not open with a field and a button");
}

void close_create_section(Session& s) {
    s.park_pointer();
    // Looks at a single picture without waiting, so the panel must already be drawn.
    const auto widgets = create_widgets(s, s.grab());
    require(!widgets.empty(), "the Create card shows no header");
    if (widgets.size() == 1) {
        return;
    }
    s.click(widgets.front());
    s.park_pointer();
    require(s.wait_for([&](const Image& i) { return create_widgets(s, i).size() == 1; }).second,
            "the Create section did not close");
}

// Needs the section open. Both clicks use boxes from the picture taken before typing, and the
// result is left for the caller to wait for.
void create_safe(Session& s, const std::string& code) {
    const auto widgets = create_widgets(s, s.grab());
    require(widgets.size() == 3, "the Create section is not open");
    s.click(widgets[1]);
    s.type(code);
    s.click(widgets[2]);
    s.park_pointer();
}

// Does not clear the field, so the text adds to what is already there.
void type_access_code(Session& s, const std::string& code) {
    s.click(open_widget(s, 0));
    s.type(code);
}

void click_open(Session& s) {
    s.click(open_widget(s, 1));
    s.park_pointer();
}

void switch_language(Session& s, bool english) {
    s.park_pointer();
    const auto [img, ok] = s.wait_for([&](const Image& i) {
        const View v = current(s, i);
        return v.complete() && read_toggles(i, v).has_value();
    });
    require(ok, "the language toggles cannot be found");
    const Toggles t = *read_toggles(img, current(s, img));
    if (t.en_selected == english) {
        return;
    }
    s.click(english ? t.en : t.uk);
    s.park_pointer();
    require(s.wait_for([&](const Image& i) {
                 const View v = current(s, i);
                 // A picture with an incomplete view or unreadable toggles counts as not switched
                 // yet, and the wait goes on.
                 const auto now = v.complete() ? read_toggles(i, v) : std::nullopt;
                 return now && now->en_selected == english;
             }).second,
            "the language toggle did not switch");
}

}  // namespace orva::e2e
