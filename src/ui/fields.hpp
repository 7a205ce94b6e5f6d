// Pieces shared by the Open and Create sections.
#pragma once

#include <string>
#include <string_view>

#include <imgui.h>

#include "safe/secret.hpp"
#include "ui/layout.hpp"

namespace orva {

// Width of both code fields, in points.
inline constexpr float CODE_FIELD_WIDTH = 330.0f;

// Height in pixels of a code field at the current font.
float code_field_height();

// A single-line masked field bound to `code`, with `hint` shown while it is
// empty, 330 points wide with an inner margin of 8 x 6 points, probed as
// `probe_name` with the hint it was given. It edits the guarded storage in
// place; it keeps no undo history (Ctrl+Z and Escape bring nothing erased
// back), and it drops what a code cannot hold: a character above U+FFFF (the
// toolkit keeps 16 bits and would turn every one of them into U+FFFD, so two
// different codes would derive the same key), U+FFFD itself and lone
// surrogates, typed or pasted.
void code_field(std::string_view probe_name, const char* id, std::string_view hint,
                SecretText& code);

// The row of a code field and the button beside it, both centred on one line.
// Call place_field() before drawing the field and place_button() before the
// button.
class CodeRow {
  public:
    CodeRow();
    void place_field() { row_.place(field_height_); }
    void place_button() { row_.place(button_height_); }

  private:
    float field_height_;
    float button_height_;
    Row row_;
};

// A button showing `caption` in the Button text style; `id` keeps its identity
// when the caption changes language. True when clicked, or activated from the
// keyboard while focused.
[[nodiscard]] bool button(std::string_view caption, const char* id);

}  // namespace orva
