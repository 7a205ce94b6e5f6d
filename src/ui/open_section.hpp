// The Open section: the access-code field and the Open button.
#pragma once

#include "safe/secret.hpp"

#include "app/texts.hpp"

namespace orva {

// The access-code field and the Open button; sets `open_requested` on a click
// or on Enter in the field.
void show_open_section(const Texts& texts, SecretText& code, bool& open_requested);

}  // namespace orva
