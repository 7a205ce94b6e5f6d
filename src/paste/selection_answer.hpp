// What the helper makes of the property values a selection owner writes: one
// answer, or an incremental (INCR) transfer's announcement followed by its
// pieces; UTF8_STRING taken as it is, STRING (Latin-1) turned into UTF-8. No
// X connection here, so the rules can be fed any value.
#pragma once

#include <cstdint>
#include <span>

#include "safe/secret.hpp"

namespace orva::paste {

// One property value as the X server reports it (GetProperty).
struct PropertyValue {
    std::uint32_t type = 0;  // an atom
    std::uint8_t format = 0;
    std::uint32_t bytes_after = 0;  // what was left unread past MAX_TEXT_BYTES
    std::span<const std::uint8_t> value;
};

struct TextAtoms {
    std::uint32_t utf8_string = 0;
    std::uint32_t incr = 0;
    std::uint32_t string = 31;  // XCB_ATOM_STRING
};

class SelectionAnswer {
  public:
    enum class Step {
        Text,     // the text is whole
        Pieces,   // an INCR announcement: pieces follow, each through piece()
        NotText,  // nothing to paste: no text, or too large
    };

    explicit SelectionAnswer(const TextAtoms& atoms) : atoms_(atoms) {}

    // The first answer. An INCR announcement is taken only when `in_our_property`
    // (the owner must send its pieces where we look for them).
    Step first(const PropertyValue& answer, bool in_our_property);
    // The next piece of an INCR transfer: Pieces while more may follow, Text
    // after the empty piece that ends it.
    Step piece(const PropertyValue& piece);

    // The text so far (UTF-8); emptied when a step gives NotText.
    SecretBytes& text() { return text_; }

  private:
    bool append(const PropertyValue& value);
    Step not_text();

    TextAtoms atoms_;
    SecretBytes text_;
};

}  // namespace orva::paste
