// The text table: every role in both languages, checked by its UTF-8 length,
// plus the few structural promises the sections rely on.
#include "app/texts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orva {
namespace {

struct Lengths {
    std::size_t english_bytes;
    std::size_t ukrainian_bytes;
};

// Byte lengths of an exact transcription, by role; a lost letter, a retyped
// dash or quotation mark, or an extra space changes them.
const std::map<std::string_view, Lengths> LENGTHS = {
    {"title", {27, 35}},
    {"subtitle", {90, 125}},
    {"vault_label", {6, 9}},
    {"vault_found", {15, 26}},
    {"vault_missing", {35, 42}},
    {"open_heading", {13, 25}},
    {"open_hint", {74, 119}},
    {"code_hint", {11, 21}},
    {"open_button", {4, 16}},
    {"open_tooltip", {107, 157}},
    {"create_heading", {46, 77}},
    {"create_note", {66, 93}},
    {"new_code_hint", {8, 17}},
    {"create_button", {11, 25}},
    {"idle_hint", {30, 65}},
    {"opened_title", {35, 65}},
    {"opened_note", {60, 91}},
    {"refused_title", {38, 62}},
    {"refused_cancelled", {73, 132}},
    {"refused_no_check", {58, 102}},
    {"need_new_code", {30, 53}},
    {"created_message", {57, 110}},
    {"not_found_message", {43, 78}},
    {"damaged_message", {22, 41}},
    {"create_failed_message", {26, 46}},
    {"how_heading", {12, 22}},
    {"how_body", {374, 552}},
};

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find('\n', from)) != std::string_view::npos; from = at + 1)
        lines.push_back(text.substr(from, at - from));
    lines.push_back(text.substr(from));
    return lines;
}

std::size_t count_of(std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + part.size()))
        ++n;
    return n;
}

TEST(Texts, EveryRoleHasItsExactLengthInBothLanguages) {
    const Texts& en = texts_for(Language::English);
    const Texts& uk = texts_for(Language::Ukrainian);
    EXPECT_EQ(LENGTHS.size(), std::size(TEXT_ROLES));
    for (const TextRole& role : TEXT_ROLES) {
        SCOPED_TRACE(role.name);
        const auto lengths = LENGTHS.find(role.name);
        ASSERT_NE(lengths, LENGTHS.end());
        EXPECT_EQ((en.*role.text).size(), lengths->second.english_bytes) << en.*role.text;
        EXPECT_EQ((uk.*role.text).size(), lengths->second.ukrainian_bytes) << uk.*role.text;
    }
}

TEST(Texts, LanguagesSelectTheirOwnTable) {
    EXPECT_EQ(texts_for(Language::Ukrainian).title, "ORVA — сейф, а не гейт");
    EXPECT_EQ(texts_for(Language::English).title, "ORVA — a safe, not a gate");
    EXPECT_EQ(texts_for(Language::English).open_button, "Open");
    EXPECT_EQ(texts_for(Language::Ukrainian).open_button, "Відкрити");
    // The tables are constants: the same object every frame.
    EXPECT_EQ(&texts_for(Language::English), &texts_for(Language::English));
    EXPECT_NE(&texts_for(Language::English), &texts_for(Language::Ukrainian));
}

TEST(Texts, ShapeOfEveryText) {
    for (Language language : {Language::English, Language::Ukrainian}) {
        const Texts& t = texts_for(language);
        for (const TextRole& role : TEXT_ROLES) {
            SCOPED_TRACE(role.name);
            const std::string_view text = t.*role.text;
            ASSERT_FALSE(text.empty());
            EXPECT_NE(text.front(), ' ');
            EXPECT_NE(text.back(), ' ');
            if (role.text != &Texts::how_body) {
                EXPECT_EQ(text.find('\n'), std::string_view::npos);
            }
            EXPECT_EQ(count_of(text, "{n}"), role.text == &Texts::created_message ? 1u : 0u);
        }
    }
}

TEST(Texts, HowBodyIsFourLinesWithoutTrailingLineFeed) {
    for (Language language : {Language::English, Language::Ukrainian}) {
        const std::vector<std::string_view> lines = split_lines(texts_for(language).how_body);
        ASSERT_EQ(lines.size(), 4u);
        for (std::string_view line : lines)
            EXPECT_FALSE(line.empty());
        EXPECT_TRUE(lines[0].starts_with("1) "));
        EXPECT_TRUE(lines[1].starts_with("2) "));
        EXPECT_TRUE(lines[2].starts_with("3) "));
    }
    EXPECT_EQ(split_lines(texts_for(Language::English).how_body)[3],
              "That is why 'patching the check' is impossible: there is no checkmark to patch.");
}

TEST(FillCount, CreatedMessageInBothLanguages) {
    EXPECT_EQ(fill_count(texts_for(Language::English).created_message, 136),
              "Safe created (136 bytes). Now open it with the same code.");
    EXPECT_EQ(fill_count(texts_for(Language::Ukrainian).created_message, 136),
              "Сейф створено (136 байт). Тепер відкрийте його цим самим кодом.");
}

TEST(FillCount, ReplacesEveryPlaceholderLeftToRight) {
    struct Case {
        std::string_view message;
        std::uint64_t n;
        std::string_view filled;
    };
    const Case cases[] = {
        {"{n} of {n}", 7, "7 of 7"},
        {"{n}{n}", 0, "00"},
        {"no placeholder here", 136, "no placeholder here"},
        {"", 5, ""},
        {"{n", 5, "{n"},
        {"{{n}}", 42, "{42}"},
        {"max {n}", 18446744073709551615ull, "max 18446744073709551615"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fill_count(c.message, c.n), c.filled) << c.message;
    }
}

}  // namespace
}  // namespace orva
