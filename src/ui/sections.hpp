// The window's sections, each drawn into the current place of the panel's
// top-to-bottom flow. They read the frame's texts and change only what they
// are handed.
#pragma once

#include <string>

#include "app.hpp"
#include "texts.hpp"

namespace orva {

// The panel's content, top to bottom, in its fixed order; runs the open
// request right after the Open card.
void show_panel(const Texts& texts, SafeApp& app);

// Title at the left, the "UK" and "EN" toggles at the right; a toggle click
// sets `language` (the frame's texts were already chosen).
void show_header(const Texts& texts, Language& language);

// "Vault:" and whether vault.bin lies beside the program, in green or red.
void show_vault_indicator(const Texts& texts, bool present);

// The access-code field and the Open button; sets `open_requested` on a click
// or on Enter in the field.
void show_open_section(const Texts& texts, std::string& code, bool& open_requested);

// The collapsible Create section; a click of its button runs the create request
// and stores its outcome in `status`.
void show_create_section(const Texts& texts, std::string& new_code, Status& status);

// The outcome of the last request: a line, or the success or refusal card.
void show_status(const Texts& texts, const Status& status);

// The collapsible explanation.
void show_how_it_works(const Texts& texts);

}  // namespace orva
