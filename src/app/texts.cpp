// The two text tables. Each text is a string literal, so a Texts value is a
// set of views into static storage and selecting a language copies nothing.
#include "app/texts.hpp"

#include <charconv>

namespace orva {
namespace {

// The initialisers have to follow the member order of Texts, or this does not compile. A member
// left out would compile as an empty view, and the check on TEXT_ROLES would not notice, since it
// compares members and not their contents. Adjacent literals join without a separator, so a line
// breaks only where "\n" is written.
constexpr Texts UKRAINIAN{
    .title = "ORVA — сейф, а не гейт",
    .subtitle = "Код — це ключ, а не пароль на перевірку. Без ключа даних просто немає.",
    .vault_label = "Сейф:",
    .vault_found = "vault.bin знайдено",
    .vault_missing = "vault.bin поряд не знайдено",
    .open_heading = "Відкрити сейф",
    .open_hint = "Уведіть код доступу — програма спробує відкрити сейф цим ключем.",
    .code_hint = "код доступу",
    .open_button = "Відкрити",
    .open_tooltip =
        "Спроба розшифрувати дані ключем із коду. Немає перевірки «вірно/ні» — лише результат.",
    .create_heading = "Створити власний сейф (щоб побачити успіх)",
    .create_note = "Провізія перезапише vault.bin новим сейфом під ваш код.",
    .new_code_hint = "новий код",
    .create_button = "Створити сейф",
    .idle_hint = "Уведіть код і натисніть «Відкрити».",
    .opened_title = "Сейф відкрито. Робоча конфігурація:",
    .opened_note = "… програма виконує операцію з цими параметрами …",
    .refused_title = "Дані недоступні: ключ не підійшов.",
    .refused_cancelled =
        "Операцію скасовано. Програма НІЧОГО не змінює (безпечна відмова, fail-closed).",
    .refused_no_check = "Перемикати нема чого — булевої перевірки коду не існує.",
    .need_new_code = "Уведіть код для нового сейфа.",
    .created_message = "Сейф створено ({n} байт). Тепер відкрийте його цим самим кодом.",
    .not_found_message = "Сейф (vault.bin) не знайдено поряд із програмою.",
    .damaged_message = "Файл сейфа пошкоджено.",
    .create_failed_message = "Не вдалося створити сейф.",
    .how_heading = "Як це працює",
    .how_body =
        "1) Автор замикає робочі дані ключем із коду (Argon2id + ChaCha20-Poly1305).\n"
        "2) У програму кладеться лише шифротекст — коду й ключа там немає.\n"
        "3) Під час роботи програма НЕ звіряє код, а пробує розшифрувати. Тег зійшовся — дані є; "
        "ні — чесна відмова.\n"
        "Саме тому «пропатчити перевірку» неможливо: перевірки-галочки не існує.",
};

// A new member of Texts needs an entry here, one in the table above and a row in TEXT_ROLES. Keep
// "{n}" in created_message exactly as it is spelled: fill_count looks for those three characters,
// and a changed spelling would be shown as plain text.
constexpr Texts ENGLISH{
    .title = "ORVA — a safe, not a gate",
    .subtitle =
        "The code is a key, not a password to verify. Without the key, the data simply isn't "
        "there.",
    .vault_label = "Vault:",
    .vault_found = "vault.bin found",
    .vault_missing = "vault.bin not found next to the app",
    .open_heading = "Open the safe",
    .open_hint = "Enter the access code — the app will try to open the safe with this key.",
    .code_hint = "access code",
    .open_button = "Open",
    .open_tooltip =
        "Tries to decrypt the data with the key derived from the code. No 'valid/invalid' check — "
        "just the result.",
    .create_heading = "Create your own safe (to see the success path)",
    .create_note = "Provisioning overwrites vault.bin with a new safe under your code.",
    .new_code_hint = "new code",
    .create_button = "Create safe",
    .idle_hint = "Enter a code and press 'Open'.",
    .opened_title = "Safe opened. Working configuration:",
    .opened_note = "… the app performs the operation with these parameters …",
    .refused_title = "Data unavailable: the key did not fit.",
    .refused_cancelled =
        "Operation cancelled. The app changes NOTHING (safe refusal, fail-closed).",
    .refused_no_check = "There is nothing to flip — no boolean code check exists.",
    .need_new_code = "Enter a code for the new safe.",
    .created_message = "Safe created ({n} bytes). Now open it with the same code.",
    .not_found_message = "Safe (vault.bin) not found next to the app.",
    .damaged_message = "Vault file is damaged.",
    .create_failed_message = "Could not create the safe.",
    .how_heading = "How it works",
    .how_body =
        "1) The author locks the working data with a key derived from the code (Argon2id + "
        "ChaCha20-Poly1305).\n"
        "2) Only the ciphertext ships inside the app — no code, no key.\n"
        "3) At runtime the app does NOT check the code; it tries to decrypt. Tag matches — data "
        "appears; if not — an honest refusal.\n"
        "That is why 'patching the check' is impossible: there is no checkmark to patch.",
};

}  // namespace

// The reference is to a constant with static storage, so it and the views in it stay valid after
// the language changes.
const Texts& texts_for(Language language) {
    // Every value but English selects the Ukrainian table, so a language added to the enum would
    // show Ukrainian until it is handled here.
    return language == Language::English ? ENGLISH : UKRAINIAN;
}

// For "Safe created ({n} bytes)." and n = 120, the placeholder is found at 14: the 14 characters
// before it are copied, then "120", and `from` becomes 17. No second placeholder is found, so the
// tail " bytes)." follows after the loop.
std::string fill_count(std::string_view message, std::uint64_t n) {
    constexpr std::string_view placeholder = "{n}";
    char digits[20];  // 2^64 - 1 has 20 decimal digits
    // to_chars ignores the locale, so the digits are never grouped, and it writes no terminating
    // zero: the length has to come from `end`.
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
    (void)ec;  // cannot fail: the buffer holds every uint64_t
    const std::string_view count(digits, static_cast<std::size_t>(end - digits));

    std::string filled;
    // Enough for a message with one placeholder; with several the string may still grow by itself.
    filled.reserve(message.size() + count.size());
    std::size_t from = 0;
    // A message without the placeholder skips the loop and is copied whole by the append after it.
    for (std::size_t at = message.find(placeholder); at != std::string_view::npos;
         at = message.find(placeholder, from)) {
        filled.append(message.substr(from, at - from));
        filled.append(count);
        from = at + placeholder.size();  // continue in the template, never in the digits
    }
    // `from` is at most message.size(), as it only moves past a complete match. For a message that
    // ends in the placeholder it equals the size, where substr gives an empty view and does not
    // throw.
    filled.append(message.substr(from));
    return filled;
}

}  // namespace orva
