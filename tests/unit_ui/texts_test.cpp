// The text table: every role in both languages, checked against its exact
// text, plus the few structural promises the sections rely on.
#include "app/texts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace orva {
namespace {

// One row of the expected table. Rows are matched to TEXT_ROLES by position, and the role name is
// there to prove the positions agree, so a new role needs its row at the same index in EXPECTED.
struct Expected {
    std::string_view role;
    std::string_view english;
    std::string_view ukrainian;
    // The byte lengths of the design's table, a check of this transcription.
    std::size_t english_bytes;
    // Bytes of UTF-8, not letters: a Cyrillic letter takes two, so "Сейф:" is 4 × 2 + 1 = 9.
    // Dashes and the « » marks also take more than one byte each.
    std::size_t ukrainian_bytes;
};

// Every text exactly as designed, by role: a changed letter, even one that keeps
// the length (a swap, "damaged" to "damgaed"), a retyped dash or quotation mark,
// or an extra space fails.
const Expected EXPECTED[] = {
    {"title", "ORVA — a safe, not a gate", "ORVA — сейф, а не гейт", 27, 35},
    {"subtitle",
     "The code is a key, not a password to verify. Without the key, the data simply isn't there.",
     "Код — це ключ, а не пароль на перевірку. Без ключа даних просто немає.", 90, 125},
    {"vault_label", "Vault:", "Сейф:", 6, 9},
    {"vault_found", "vault.bin found", "vault.bin знайдено", 15, 26},
    {"vault_missing", "vault.bin not found next to the app", "vault.bin поряд не знайдено", 35, 42},
    {"open_heading", "Open the safe", "Відкрити сейф", 13, 25},
    {"open_hint", "Enter the access code — the app will try to open the safe with this key.",
     "Уведіть код доступу — програма спробує відкрити сейф цим ключем.", 74, 119},
    {"code_hint", "access code", "код доступу", 11, 21},
    {"open_button", "Open", "Відкрити", 4, 16},
    {"open_tooltip",
     "Tries to decrypt the data with the key derived from the code. No 'valid/invalid' check — "
     "just the result.",
     "Спроба розшифрувати дані ключем із коду. Немає перевірки «вірно/ні» — лише результат.", 107,
     157},
    {"create_heading", "Create your own safe (to see the success path)",
     "Створити власний сейф (щоб побачити успіх)", 46, 77},
    {"create_note", "Provisioning overwrites vault.bin with a new safe under your code.",
     "Провізія перезапише vault.bin новим сейфом під ваш код.", 66, 93},
    {"new_code_hint", "new code", "новий код", 8, 17},
    {"create_button", "Create safe", "Створити сейф", 11, 25},
    {"idle_hint", "Enter a code and press 'Open'.", "Уведіть код і натисніть «Відкрити».", 30, 65},
    {"opened_title",
     "Safe opened. Working configuration:", "Сейф відкрито. Робоча конфігурація:", 35, 65},
    {"opened_note", "… the app performs the operation with these parameters …",
     "… програма виконує операцію з цими параметрами …", 60, 91},
    {"refused_title", "Data unavailable: the key did not fit.",
     "Дані недоступні: ключ не підійшов.", 38, 62},
    {"refused_cancelled",
     "Operation cancelled. The app changes NOTHING (safe refusal, fail-closed).",
     "Операцію скасовано. Програма НІЧОГО не змінює (безпечна відмова, fail-closed).", 73, 132},
    {"refused_no_check", "There is nothing to flip — no boolean code check exists.",
     "Перемикати нема чого — булевої перевірки коду не існує.", 58, 102},
    {"need_new_code", "Enter a code for the new safe.", "Уведіть код для нового сейфа.", 30, 53},
    {"created_message", "Safe created ({n} bytes). Now open it with the same code.",
     "Сейф створено ({n} байт). Тепер відкрийте його цим самим кодом.", 57, 110},
    {"not_found_message", "Safe (vault.bin) not found next to the app.",
     "Сейф (vault.bin) не знайдено поряд із програмою.", 43, 78},
    {"damaged_message", "Vault file is damaged.", "Файл сейфа пошкоджено.", 22, 41},
    {"create_failed_message", "Could not create the safe.", "Не вдалося створити сейф.", 26, 46},
    {"how_heading", "How it works", "Як це працює", 12, 22},
    {"how_body",
     "1) The author locks the working data with a key derived from the code (Argon2id + "
     "ChaCha20-Poly1305).\n2) Only the ciphertext ships inside the app — no code, no key.\n3) At "
     "runtime the app does NOT check the code; it tries to decrypt. Tag matches — data appears; if "
     "not — an honest refusal.\nThat is why 'patching the check' is impossible: there is no "
     "checkmark to patch.",
     "1) Автор замикає робочі дані ключем із коду (Argon2id + ChaCha20-Poly1305).\n2) У програму "
     "кладеться лише шифротекст — коду й ключа там немає.\n3) Під час роботи програма НЕ звіряє "
     "код, а пробує розшифрувати. Тег зійшовся — дані є; ні — чесна відмова.\nСаме тому "
     "«пропатчити перевірку» неможливо: перевірки-галочки не існує.",
     374, 552},
};

// Cuts at each line feed and drops it, so n line feeds give n + 1 pieces: "a\nb\n" gives "a", "b"
// and "", and an empty text gives one empty piece. The pieces are views into the caller's text and
// must not outlive it.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    // The search runs in the loop's condition, so `from` moves past a line feed only after the
    // piece before it is stored. For "ab\ncd" it finds 2, stores "ab" and goes on from 3.
    for (std::size_t at; (at = text.find('\n', from)) != std::string_view::npos; from = at + 1)
        lines.push_back(text.substr(from, at - from));
    // What follows the last line feed. After a trailing one `from` equals the text's size, which
    // substr accepts and answers with an empty view; this is how a trailing line feed shows up as
    // an extra piece.
    lines.push_back(text.substr(from));
    return lines;
}

// Counts occurrences that do not overlap, as each search starts after the whole of the last match:
// "{n}{n}" matches at 0 and 3 and gives 2. The part must not be empty, or the search would stay
// where it is and never end.
std::size_t count_of(std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + part.size()))
        ++n;
    return n;
}

TEST(Texts, EveryRoleHasItsExactTextInBothLanguages) {
    const Texts& en = texts_for(Language::English);
    const Texts& uk = texts_for(Language::Ukrainian);
    // Both arrays are read with one index below, so a difference in length has to end the test
    // before the loop can run past the shorter one.
    ASSERT_EQ(std::size(EXPECTED), std::size(TEXT_ROLES));
    for (std::size_t i = 0; i < std::size(TEXT_ROLES); ++i) {
        const TextRole& role = TEXT_ROLES[i];
        const Expected& expected = EXPECTED[i];
        SCOPED_TRACE(role.name);
        // Stops at the first role out of place: after a row is missed or swapped, the comparisons
        // below would set one role's text against another's and bury the cause.
        ASSERT_EQ(expected.role, role.name);
        // These two lines test the row itself, before the program's text is compared with it: a
        // slip in typing EXPECTED that changes its length is reported here.
        EXPECT_EQ(expected.english.size(), expected.english_bytes);
        EXPECT_EQ(expected.ukrainian.size(), expected.ukrainian_bytes);
        // role.text is a pointer to a member of Texts, so the same role picks the matching field
        // out of either language's table.
        EXPECT_EQ(en.*role.text, expected.english);
        EXPECT_EQ(uk.*role.text, expected.ukrainian);
    }
}

// Reads the fields by name instead of through TEXT_ROLES, so the choice of language is tested
// apart from the role list.
TEST(Texts, LanguagesSelectTheirOwnTable) {
    EXPECT_EQ(texts_for(Language::Ukrainian).title, "ORVA — сейф, а не гейт");
    EXPECT_EQ(texts_for(Language::English).title, "ORVA — a safe, not a gate");
    EXPECT_EQ(texts_for(Language::English).open_button, "Open");
    EXPECT_EQ(texts_for(Language::Ukrainian).open_button, "Відкрити");
    // The tables are constants: the same object every frame.
    EXPECT_EQ(&texts_for(Language::English), &texts_for(Language::English));
    // Two separate objects, not one refilled on each call: a reference to one language stays good
    // while the other is in use, as with `en` and `uk` above.
    EXPECT_NE(&texts_for(Language::English), &texts_for(Language::Ukrainian));
}

TEST(Texts, ShapeOfEveryText) {
    for (Language language : {Language::English, Language::Ukrainian}) {
        const Texts& t = texts_for(language);
        for (const TextRole& role : TEXT_ROLES) {
            SCOPED_TRACE(role.name);
            const std::string_view text = t.*role.text;
            // Has to be fatal: front() and back() below are undefined on an empty view.
            ASSERT_FALSE(text.empty());
            EXPECT_NE(text.front(), ' ');
            EXPECT_NE(text.back(), ' ');
            // Member pointers are compared here, not texts, so the exception holds for the field
            // how_body in both languages whatever it says.
            if (role.text != &Texts::how_body) {
                EXPECT_EQ(text.find('\n'), std::string_view::npos);
            }
            // Exactly one placeholder in created_message and none elsewhere, so a translation that
            // loses or doubles {n} fails, and so does one that gains it in another role.
            EXPECT_EQ(count_of(text, "{n}"), role.text == &Texts::created_message ? 1u : 0u);
        }
    }
}

TEST(Texts, HowBodyIsFourLinesWithoutTrailingLineFeed) {
    for (Language language : {Language::English, Language::Ukrainian}) {
        const std::vector<std::string_view> lines = split_lines(texts_for(language).how_body);
        // Guards the fixed indexes below, including [3] after the loop, since a failure leaves the
        // whole test. A line feed at the end would make five pieces here.
        ASSERT_EQ(lines.size(), 4u);
        for (std::string_view line : lines)
            EXPECT_FALSE(line.empty());
        // The space belongs to the prefix, so "1)Text" fails. The fourth line is the conclusion
        // and carries no number.
        EXPECT_TRUE(lines[0].starts_with("1) "));
        EXPECT_TRUE(lines[1].starts_with("2) "));
        EXPECT_TRUE(lines[2].starts_with("3) "));
    }
    EXPECT_EQ(split_lines(texts_for(Language::English).how_body)[3],
              "That is why 'patching the check' is impossible: there is no checkmark to patch.");
}

TEST(FillCount, CreatedMessageInBothLanguages) {
    // Only the three characters of {n} give way to the digits; the brackets and the words around
    // them stay as they are.
    EXPECT_EQ(fill_count(texts_for(Language::English).created_message, 136),
              "Safe created (136 bytes). Now open it with the same code.");
    EXPECT_EQ(fill_count(texts_for(Language::Ukrainian).created_message, 136),
              "Сейф створено (136 байт). Тепер відкрийте його цим самим кодом.");
}

// Goes further than the tables need, as their texts hold one placeholder at most: several in a
// row, none, and broken or nested braces.
TEST(FillCount, ReplacesEveryPlaceholderLeftToRight) {
    struct Case {
        std::string_view message;
        std::uint64_t n;
        std::string_view filled;
    };
    // Zero is written as a digit, so "{n}{n}" gives "00". An unclosed "{n" is plain text. In
    // "{{n}}" the match begins at the second brace, so the outer pair survives as "{42}". The last
    // number is the largest a std::uint64_t holds; passing through a signed or narrower type would
    // change it.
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
