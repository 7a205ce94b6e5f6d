// Every text the window shows, in Ukrainian and in English, by role.
#pragma once

#include <string>
#include <string_view>

#include "app.hpp"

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

const Texts& texts_for(Language language);

// `created_message` with every "{n}" replaced by `n` in decimal, left to right,
// without rescanning the inserted digits.
std::string fill_count(std::string_view message, std::uint64_t n);

}  // namespace orva
