#include "safe/utf8.hpp"

#include <cstddef>
#include <string_view>

namespace orva {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

// The WHATWG UTF-8 decoder, keeping valid sequences as bytes: a byte that
// cannot continue the current sequence ends it as one U+FFFD and is then
// looked at afresh, which yields one U+FFFD per maximal ill-formed subpart.
SecretText to_text_lossy(std::span<const std::uint8_t> bytes) {
    SecretText text;
    text.reserve(bytes.size());
    std::size_t start = 0;  // first byte of the sequence being read
    int needed = 0;         // continuation bytes still expected
    std::uint8_t lower = 0x80;
    std::uint8_t upper = 0xBF;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t b = bytes[i];
        if (needed == 0) {
            start = i;
            if (b <= 0x7F) {
                text.push_back(static_cast<char>(b));
            } else if (b >= 0xC2 && b <= 0xDF) {
                needed = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                lower = b == 0xE0 ? 0xA0 : 0x80;  // no overlongs
                upper = b == 0xED ? 0x9F : 0xBF;  // no surrogates
                needed = 2;
            } else if (b >= 0xF0 && b <= 0xF4) {
                lower = b == 0xF0 ? 0x90 : 0x80;  // no overlongs
                upper = b == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
                needed = 3;
            } else {
                text.append(REPLACEMENT);
            }
            continue;
        }
        if (b < lower || b > upper) {
            needed = 0;
            lower = 0x80;
            upper = 0xBF;
            text.append(REPLACEMENT);
            --i;  // this byte may begin the next sequence
            continue;
        }
        lower = 0x80;
        upper = 0xBF;
        if (--needed == 0) {
            text.append({reinterpret_cast<const char*>(bytes.data() + start), i - start + 1});
        }
    }
    if (needed != 0) {
        text.append(REPLACEMENT);
    }
    return text;
}

}  // namespace orva
