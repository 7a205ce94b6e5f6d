#include "paste/selection_answer.hpp"

#include <algorithm>
#include <cstring>

#include "paste/protocol.hpp"

namespace orva::paste {

SelectionAnswer::Step SelectionAnswer::first(const PropertyValue& answer, bool in_our_property) {
    if (answer.type == atoms_.incr) {
        if (!in_our_property) {
            return not_text();
        }
        if (answer.format == 32 && answer.value.size() >= 4) {
            // The owner's lower bound of the size: room for it at once.
            std::uint32_t bound = 0;
            std::memcpy(&bound, answer.value.data(), sizeof bound);
            text_.reserve(std::min<std::size_t>(bound, MAX_TEXT_BYTES));
        }
        return Step::Pieces;
    }
    return append(answer) ? Step::Text : not_text();
}

SelectionAnswer::Step SelectionAnswer::piece(const PropertyValue& piece) {
    if (piece.value.empty() && piece.bytes_after == 0) {
        return Step::Text;
    }
    return append(piece) ? Step::Pieces : not_text();
}

SelectionAnswer::Step SelectionAnswer::not_text() {
    SecretBytes().swap(text_);  // the release wipes what had come
    return Step::NotText;
}

// False when the value is no text (neither UTF8_STRING nor STRING, in 8-bit
// units) or the whole would be larger than a paste may be.
bool SelectionAnswer::append(const PropertyValue& value) {
    if (value.format != 8 || value.bytes_after != 0) {
        return false;
    }
    const std::uint8_t* bytes = value.value.data();
    const std::size_t count = value.value.size();
    if (value.type == atoms_.utf8_string) {
        if (count > MAX_TEXT_BYTES - text_.size()) {
            return false;
        }
        text_.insert(text_.end(), bytes, bytes + count);
        return true;
    }
    if (value.type != atoms_.string) {
        return false;
    }
    // Latin-1: each byte is the code point of the same number.
    for (std::size_t i = 0; i < count; ++i) {
        if (text_.size() + 2 > MAX_TEXT_BYTES) {
            return false;
        }
        if (bytes[i] < 0x80) {
            text_.push_back(bytes[i]);
        } else {
            text_.push_back(static_cast<std::uint8_t>(0xC0 | (bytes[i] >> 6)));
            text_.push_back(static_cast<std::uint8_t>(0x80 | (bytes[i] & 0x3F)));
        }
    }
    return true;
}

}  // namespace orva::paste
