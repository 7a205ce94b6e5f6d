// Fuzzes the paste helper's rules for what a selection owner writes: a first
// answer, and for an INCR announcement the pieces after it, in any type,
// format and length. Checked against a plain reading of the same rules: the
// text is whole only when every value was text, UTF8_STRING bytes as they
// are and STRING bytes as Latin-1 turned into UTF-8, never past the size
// bound, and nothing is kept when the answer is no text.
//
// Input: a sequence of values, each a header of 4 bytes (type selector,
// format, a flag for bytes left unread and the value's length in the low 7
// bits of the last, times 3), then the value's bytes. The first is the answer;
// byte 0 bit 7 of the first header says whether it lies in our property.
#include <sodium.h>
#include <cstddef>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "paste/protocol.hpp"
#include "paste/selection_answer.hpp"

namespace {

using orva::paste::PropertyValue;
using orva::paste::SelectionAnswer;
using orva::paste::TextAtoms;

constexpr TextAtoms ATOMS{300, 301, 31};
constexpr std::uint32_t TYPES[] = {ATOMS.utf8_string, ATOMS.incr, ATOMS.string, 0, 999};

struct Reader {
    std::span<const std::uint8_t> input;
    bool next(PropertyValue& value, bool& ours) {
        if (input.size() < 4) {
            return false;
        }
        ours = (input[0] & 0x80) != 0;
        value.type = TYPES[(input[0] & 0x7F) % std::size(TYPES)];
        value.format = input[1] % 3 == 0 ? 8 : input[1] % 3 == 1 ? 32 : input[1];
        value.bytes_after = input[2] & 1;
        const std::size_t length = std::min<std::size_t>((input[3] & 0x7F) * 3u, input.size() - 4);
        value.value = input.subspan(4, length);
        input = input.subspan(4 + length);
        return true;
    }
};

// The same rules, read plainly: false when the value is no text.
bool reference_append(const PropertyValue& value, std::string& text) {
    if (value.format != 8 || value.bytes_after != 0) {
        return false;
    }
    if (value.type == ATOMS.utf8_string) {
        text.append(value.value.begin(), value.value.end());
    } else if (value.type == ATOMS.string) {
        for (std::uint8_t byte : value.value) {
            if (byte < 0x80) {
                text.push_back(static_cast<char>(byte));
            } else {
                text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
                text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
            }
        }
    } else {
        return false;
    }
    return text.size() <= orva::paste::MAX_TEXT_BYTES;
}

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

}  // namespace

// The secret storage rests on libsodium.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return sodium_init() < 0 ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader reader{{data, size}};
    PropertyValue value;
    bool ours = false;
    if (!reader.next(value, ours)) {
        return 0;
    }
    SelectionAnswer answer(ATOMS);
    std::string expected;
    bool whole = false;
    bool text = true;
    SelectionAnswer::Step step = answer.first(value, ours);
    if (value.type == ATOMS.incr) {
        check(step == (ours ? SelectionAnswer::Step::Pieces : SelectionAnswer::Step::NotText));
        text = ours;
        while (step == SelectionAnswer::Step::Pieces && reader.next(value, ours)) {
            step = answer.piece(value);
            if (value.value.empty() && value.bytes_after == 0) {
                check(step == SelectionAnswer::Step::Text);
                whole = true;
            } else {
                text = reference_append(value, expected);
                check(step ==
                      (text ? SelectionAnswer::Step::Pieces : SelectionAnswer::Step::NotText));
            }
        }
    } else {
        text = reference_append(value, expected);
        whole = text;
        check(step == (text ? SelectionAnswer::Step::Text : SelectionAnswer::Step::NotText));
    }
    const orva::SecretBytes& got = answer.text();
    if (!text) {
        check(got.empty());
    } else {
        check(got.size() == expected.size() &&
              std::equal(got.begin(), got.end(), expected.begin(),
                         [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
    }
    (void)whole;
    return 0;
}
