// The header row and the vault indicator.
#pragma once

#include "app/language.hpp"
#include "app/texts.hpp"

namespace orva {

// Title at the left, the "UK" and "EN" toggles at the right; a toggle click
// sets `language` (the frame's texts were already chosen).
void show_header(const Texts& texts, Language& language);

// "Vault:" and whether vault.bin lies beside the program, in green or red.
void show_vault_indicator(const Texts& texts, bool present);

}  // namespace orva
