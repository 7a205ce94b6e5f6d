// The ORVA window as a person sees it: which card is where, which widgets
// they hold, and the few steps a user takes. Positions come from the pixels
// (cards by their frames, widgets by their fills), never from fixed coordinates.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pixels.hpp"
#include "session.hpp"

namespace orva::e2e {

// The layout read from one picture.
struct View {
    std::vector<Card> cards;  // top to bottom, status cards included
    double scale = 1.0;

    bool complete() const { return cards.size() >= 4; }
    const Card& vault_card() const { return cards.at(0); }
    const Card& open_card() const { return cards.at(1); }
    const Card& create_card() const { return cards.at(2); }
    // The success or refusal card, when one is shown (it follows the Create card).
    std::optional<Card> status_card() const;
    // Whether that card is the success card (an opened safe) or the refusal card.
    bool shows_opened() const;
    bool shows_refused() const;
    // The card after the status area: How it works.
    const Card& how_card() const { return cards.at(status_card() ? 4 : 3); }
    // The strip between the Create card and the next card, where a status
    // line stands.
    Box status_band(int window_width) const;
    // The region between the window's top margin and the vault card: the
    // header row and the subtitle.
    Box header_band(int window_width) const;
};

View read_view(const Image& img, double scale);

// The card's inside, one pixel clear of its frame.
Box inside(const Card& card);

// Widgets in a card (fields, buttons, framed collapsible headers).
std::vector<Box> widgets_in(const Image& img, const Card& card, double scale);

// The language toggles: the selected one shows the selection highlight. The
// two boxes are where "UK" and "EN" are drawn, left to right.
struct Toggles {
    Box uk, en;
    bool en_selected = false;
};
std::optional<Toggles> read_toggles(const Image& img, const View& view);

// Steps a user takes. Each waits until the window shows that the step took
// effect and throws std::runtime_error when it does not.
void open_create_section(Session& s);
void close_create_section(Session& s);
void create_safe(Session& s, const std::string& code);       // Create section must be open
void type_access_code(Session& s, const std::string& code);  // click into the field, type
void click_open(Session& s);
void switch_language(Session& s, bool english);

}  // namespace orva::e2e
