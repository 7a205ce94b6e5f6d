// Independent yardsticks for the lossy UTF-8 conversion, written apart from the
// program's decoder so that a fault in one is not repeated in the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orva::check {

// Well-formed UTF-8 by the table of well-formed byte sequences: for each lead
// byte range, the range of the second byte and the number of bytes in all.
inline bool is_valid_utf8(std::string_view text) {
    struct Row {
        std::uint8_t lead_lo, lead_hi, second_lo, second_hi, length;
    };
    static constexpr Row rows[] = {
        {0x00, 0x7F, 0x00, 0x00, 1}, {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3},
        {0xE1, 0xEC, 0x80, 0xBF, 3}, {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3},
        {0xF0, 0xF0, 0x90, 0xBF, 4}, {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        const Row* row = nullptr;
        for (const Row& r : rows) {
            if (lead >= r.lead_lo && lead <= r.lead_hi) {
                row = &r;
            }
        }
        if (row == nullptr || text.size() - i < row->length) {
            return false;
        }
        for (std::size_t k = 1; k < row->length; ++k) {
            const auto b = static_cast<std::uint8_t>(text[i + k]);
            const std::uint8_t lo = k == 1 ? row->second_lo : 0x80;
            const std::uint8_t hi = k == 1 ? row->second_hi : 0xBF;
            if (b < lo || b > hi) {
                return false;
            }
        }
        i += row->length;
    }
    return true;
}

// The WHATWG UTF-8 decoder, byte by byte, as the Encoding Standard writes it:
// a byte outside the expected continuation range ends the sequence with one
// U+FFFD and is then looked at again as a fresh lead byte.
inline std::string whatwg_decode(std::span<const std::uint8_t> bytes) {
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string out;
    int needed = 0;
    int seen = 0;
    std::uint8_t lower = 0x80;
    std::uint8_t upper = 0xBF;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t b = bytes[i];
        if (needed == 0) {
            start = i;
            if (b <= 0x7F) {
                out.push_back(static_cast<char>(b));
            } else if (b >= 0xC2 && b <= 0xDF) {
                needed = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                if (b == 0xE0) {
                    lower = 0xA0;
                }
                if (b == 0xED) {
                    upper = 0x9F;
                }
                needed = 2;
            } else if (b >= 0xF0 && b <= 0xF4) {
                if (b == 0xF0) {
                    lower = 0x90;
                }
                if (b == 0xF4) {
                    upper = 0x8F;
                }
                needed = 3;
            } else {
                out += replacement;
            }
            continue;
        }
        if (b < lower || b > upper) {
            needed = seen = 0;
            lower = 0x80;
            upper = 0xBF;
            out += replacement;
            --i;  // the byte starts over as a lead byte
            continue;
        }
        lower = 0x80;
        upper = 0xBF;
        if (++seen == needed) {
            out.append(reinterpret_cast<const char*>(bytes.data() + start), i - start + 1);
            needed = seen = 0;
        }
    }
    if (needed != 0) {
        out += replacement;
    }
    return out;
}

}  // namespace orva::check
