// The status area: the outcome of the last request in the current language.
#include "ui/status_area.hpp"

#include <string>
#include <type_traits>
#include <variant>

#include <imgui.h>

#include "app/access_record.hpp"
#include "app/palette.hpp"
#include "app/probe.hpp"
#include "ui/layout.hpp"

namespace orva {
namespace {

// The first space also ends the escape: a hex escape runs on through any hex digits that follow,
// so a letter such as "a" right after \x94 would be read as part of it.
constexpr std::string_view CHECK_MARK = "\xE2\x9C\x94  ";   // U+2714 and two spaces
constexpr std::string_view BALLOT_MARK = "\xE2\x9C\x98  ";  // U+2718 and two spaces

// The status area is one control for an assistive client, whatever it
// shows, so that each new outcome is a change of its name, which is announced.
constexpr std::string_view STATUS_KEY = "status";

// Serves the outcomes that need no card. The drawn line and the announced name are the same text,
// under the key the cards give their titles.
void status_line(std::string_view text, ImU32 colour) {
    label("status_line", text, colour);
    access_item(AccessRole::Status, STATUS_KEY, text);
}

void opened_card(const Texts& texts, const SecretText& text) {
    card_frame(GOOD_FILL, GOOD, [&] {
        // The mark is only drawn; the name given to assistive clients below is the bare title.
        label("status_title", std::string(CHECK_MARK) + std::string(texts.opened_title), GOOD,
              TextStyle::CardTitle);
        access_item(AccessRole::Status, STATUS_KEY, texts.opened_title);
        space(6.0f);
        label("status_config", text, TEXT_BRIGHT, TextStyle::Monospace);
        // Readable as it is on the screen, from its guarded storage.
        if (access_item(AccessRole::Document, "status_config", {})) {
            // back() must be the control that the access_item call in the condition added, so no
            // other access_item call may come between them.
            access_record()->controls.back().readable = text.view();
        }
        space(4.0f);
        label("status_note", texts.opened_note, TEXT_DIM, TextStyle::Note);
        access_item(AccessRole::Label, "status_note", texts.opened_note);
    });
    // Runs after card_frame has returned: by then the card's destructor has closed it and it
    // counts as one item of the flow.
    probe_item("status_card", {}, GOOD);
}

// Reuses the opened card's probe names; the two cannot clash, since a status holds one outcome at
// a time.
void refused_card(const Texts& texts) {
    card_frame(BAD_FILL, BAD, [&] {
        label("status_title", std::string(BALLOT_MARK) + std::string(texts.refused_title), BAD,
              TextStyle::CardTitle);
        access_item(AccessRole::Status, STATUS_KEY, texts.refused_title);
        space(4.0f);
        label("status_cancelled", texts.refused_cancelled, TEXT_BRIGHT);
        access_item(AccessRole::Label, "status_cancelled", texts.refused_cancelled);
        space(2.0f);
        label("status_note", texts.refused_no_check, TEXT_DIM, TextStyle::Note);
        access_item(AccessRole::Label, "status_note", texts.refused_no_check);
    });
    probe_item("status_card", {}, BAD);
}

}  // namespace

// The status keeps the outcome, not its wording, so the text is picked from `texts` on each call
// and follows a change of language.
void show_status(const Texts& texts, const Status& status) {
    std::visit(
        [&](const auto& outcome) {
            using Outcome = std::decay_t<decltype(outcome)>;
            // if constexpr discards the branches of other outcomes, so a member such as
            // outcome.text need exist only in its own type.
            if constexpr (std::is_same_v<Outcome, Idle>) {
                status_line(texts.idle_hint, TEXT_DIM);
            } else if constexpr (std::is_same_v<Outcome, Opened>) {
                opened_card(texts, outcome.text);
            } else if constexpr (std::is_same_v<Outcome, Refused>) {
                refused_card(texts);
            } else if constexpr (std::is_same_v<Outcome, OpenFailed>) {
                // Any error other than Damaged gets the not-found message, including a value added
                // to OpenError later.
                status_line(outcome.error == OpenError::Damaged ? texts.damaged_message
                                                                : texts.not_found_message,
                            BAD);
            } else if constexpr (std::is_same_v<Outcome, Created>) {
                status_line(fill_count(texts.created_message, outcome.bytes), GOOD);
            } else if constexpr (std::is_same_v<Outcome, NeedNewCode>) {
                status_line(texts.need_new_code, TEXT_DIM);
            } else {
                // An outcome type added to Status without a branch of its own stops the build here
                // instead of showing as a failed creation.
                static_assert(std::is_same_v<Outcome, CreateFailed>);
                status_line(texts.create_failed_message, BAD);
            }
        },
        status);
}

}  // namespace orva
