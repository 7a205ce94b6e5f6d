// Decrypted bytes to text: one U+FFFD per maximal ill-formed subpart.
#include <gtest/gtest.h>

#include "safe/utf8.hpp"
#include "test_support.hpp"

namespace orva {
namespace {

// A macro rather than a constant, so that it joins neighbouring literals at compile time, as in R
// "A". Literals are also split where a hex digit follows an escape: "\x82A" would be read as one
// escape.
#define R "\xEF\xBF\xBD"  // U+FFFD

struct Case {
    const char* name;
    // A view made from a plain literal ends at its first NUL, so a row with a NUL inside must pass
    // its length, as "NUL passes" does with 3.
    std::string_view bytes;
    std::string_view text;
};

// A cut-off but so far valid prefix becomes one mark: E2 82 gives one R. E0 80 AF gives three,
// since 80 may not follow E0 and each byte then stands alone.
const Case CASES[] = {
    {"empty", "", ""},
    {"valid text of every length", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x94\x91 ключ",
     "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x94\x91 ключ"},
    {"edges of the valid ranges",
     "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80"
     "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
     "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
    {"NUL passes", std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
    {"stray continuation bytes",
     "\x80\xBF"
     "a\x80",
     R R "a" R},
    {"truncated 2-byte", "\xC3", R},
    {"truncated 3-byte at end", "\xE2\x82", R},
    {"truncated 4-byte at end", "\xF0\x9F\x94", R},
    {"truncated then ASCII",
     "\xE2\x82"
     "A",
     R "A"},
    {"truncated then a lead byte", "\xF0\x9F\xC3\xA9", R "\xC3\xA9"},
    {"overlong 2-byte", "\xC0\xAF", R R},
    {"overlong 3-byte", "\xE0\x80\xAF", R R R},
    {"overlong 4-byte", "\xF0\x80\x80\xAF", R R R R},
    {"surrogate", "\xED\xA0\x80", R R R},
    {"above U+10FFFF", "\xF4\x90\x80\x80", R R R R},
    {"lead bytes that never start anything", "\xF5\x80\xFE\xFF", R R R R},
    {"Unicode's own example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
     "a" R R R "b" R "c" R R "d"},
    {"mixed with valid text", "ok\xFFключ\xE2\x82", "ok" R "ключ" R},
};

#undef R

TEST(ToTextLossy, ReplacesEachMaximalIllFormedSubpart) {
    for (const Case& c : CASES) {
        // EXPECT lets the remaining rows run after a mismatch, and the name tells which row
        // failed.
        EXPECT_EQ(to_text_lossy(test::as_bytes(c.bytes)), c.text) << c.name;
    }
}

}  // namespace
}  // namespace orva
