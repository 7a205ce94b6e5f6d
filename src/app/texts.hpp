// Every text the window shows, in Ukrainian and in English, by role.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "app/language.hpp"

namespace orva {

// One language's texts. Both tables are constants: selecting one copies nothing.
struct Texts {
    std::string_view title;
    std::string_view subtitle;
    std::string_view vault_label;
    std::string_view vault_found;
    std::string_view vault_missing;
    std::string_view open_heading;
    std::string_view open_hint;
    std::string_view code_hint;
    std::string_view open_button;
    std::string_view open_tooltip;
    std::string_view create_heading;
    std::string_view create_note;
    std::string_view new_code_hint;
    std::string_view create_button;
    std::string_view idle_hint;
    std::string_view opened_title;
    std::string_view opened_note;
    std::string_view refused_title;
    std::string_view refused_cancelled;
    std::string_view refused_no_check;
    std::string_view need_new_code;
    std::string_view created_message;
    std::string_view not_found_message;
    std::string_view damaged_message;
    std::string_view create_failed_message;
    std::string_view how_heading;
    std::string_view how_body;  // four lines joined by '\n', no trailing line feed
};

// A role of the text table: its name and where each language keeps its text.
struct TextRole {
    std::string_view name;
    std::string_view Texts::*text;
};

// Every role, in the order of Texts: what iterates over all texts (the font
// loader's code points, the tests) goes through this table.
inline constexpr TextRole TEXT_ROLES[] = {
    {"title", &Texts::title},
    {"subtitle", &Texts::subtitle},
    {"vault_label", &Texts::vault_label},
    {"vault_found", &Texts::vault_found},
    {"vault_missing", &Texts::vault_missing},
    {"open_heading", &Texts::open_heading},
    {"open_hint", &Texts::open_hint},
    {"code_hint", &Texts::code_hint},
    {"open_button", &Texts::open_button},
    {"open_tooltip", &Texts::open_tooltip},
    {"create_heading", &Texts::create_heading},
    {"create_note", &Texts::create_note},
    {"new_code_hint", &Texts::new_code_hint},
    {"create_button", &Texts::create_button},
    {"idle_hint", &Texts::idle_hint},
    {"opened_title", &Texts::opened_title},
    {"opened_note", &Texts::opened_note},
    {"refused_title", &Texts::refused_title},
    {"refused_cancelled", &Texts::refused_cancelled},
    {"refused_no_check", &Texts::refused_no_check},
    {"need_new_code", &Texts::need_new_code},
    {"created_message", &Texts::created_message},
    {"not_found_message", &Texts::not_found_message},
    {"damaged_message", &Texts::damaged_message},
    {"create_failed_message", &Texts::create_failed_message},
    {"how_heading", &Texts::how_heading},
    {"how_body", &Texts::how_body},
};

constexpr bool lists_every_role_once() {
    for (std::size_t i = 0; i < std::size(TEXT_ROLES); ++i) {
        for (std::size_t j = i + 1; j < std::size(TEXT_ROLES); ++j) {
            if (TEXT_ROLES[i].text == TEXT_ROLES[j].text) {
                return false;
            }
        }
    }
    return sizeof(Texts) == std::size(TEXT_ROLES) * sizeof(std::string_view);
}
static_assert(lists_every_role_once(), "TEXT_ROLES names each member of Texts once");

[[nodiscard]] const Texts& texts_for(Language language);

// `created_message` with every "{n}" replaced by `n` in decimal, left to right,
// without rescanning the inserted digits.
[[nodiscard]] std::string fill_count(std::string_view message, std::uint64_t n);

}  // namespace orva
