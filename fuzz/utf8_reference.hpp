// Independent yardsticks for the lossy UTF-8 conversion, written apart from the
// program's decoder so that a fault in one is not repeated in the other.
#pragma once

#include <algorithm>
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

// The well-formed UTF-8 byte sequences (Unicode, Table 3-7), one row per kind:
// the range each of its bytes may take, position by position.
struct ByteRange {
    std::uint8_t lo, hi;
};
struct SequenceKind {
    std::size_t length;
    ByteRange bytes[4];
};
inline constexpr SequenceKind well_formed_sequences[] = {
    {1, {{0x00, 0x7F}}},
    {2, {{0xC2, 0xDF}, {0x80, 0xBF}}},
    {3, {{0xE0, 0xE0}, {0xA0, 0xBF}, {0x80, 0xBF}}},
    {3, {{0xE1, 0xEC}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {3, {{0xED, 0xED}, {0x80, 0x9F}, {0x80, 0xBF}}},
    {3, {{0xEE, 0xEF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {4, {{0xF0, 0xF0}, {0x90, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {4, {{0xF1, 0xF3}, {0x80, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {4, {{0xF4, 0xF4}, {0x80, 0x8F}, {0x80, 0xBF}, {0x80, 0xBF}}},
};

// How many leading bytes of `rest` agree with `kind`, position by position:
// `kind.length` when `rest` begins with a whole sequence of that kind.
inline std::size_t agreeing_prefix(const SequenceKind& kind, std::span<const std::uint8_t> rest) {
    std::size_t n = 0;
    while (n < kind.length && n < rest.size() && rest[n] >= kind.bytes[n].lo &&
           rest[n] <= kind.bytes[n].hi) {
        ++n;
    }
    return n;
}

// Substitution of maximal subparts, from its definition: where the bytes begin
// a well-formed sequence, that sequence is kept; otherwise the maximal subpart
// there is the longest prefix of the bytes that is a prefix of some well-formed
// sequence, and it (or the single byte, when no prefix is) becomes one U+FFFD.
inline std::string replace_maximal_subparts(std::span<const std::uint8_t> bytes) {
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto rest = bytes.subspan(at);
        std::size_t whole = 0;
        std::size_t longest_prefix = 0;
        for (const SequenceKind& kind : well_formed_sequences) {
            const std::size_t n = agreeing_prefix(kind, rest);
            if (n == kind.length) {
                whole = n;
            }
            longest_prefix = std::max(longest_prefix, n);
        }
        if (whole != 0) {
            out.append(reinterpret_cast<const char*>(rest.data()), whole);
            at += whole;
        } else {
            out += replacement;
            at += std::max<std::size_t>(1, longest_prefix);
        }
    }
    return out;
}

}  // namespace orva::check
