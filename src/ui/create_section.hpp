// The collapsible Create section: a new code and the Create safe button.
#pragma once

#include "app/state.hpp"
#include "app/texts.hpp"

namespace orva {

// The collapsible Create section; a click of its button runs the create request
// and stores its outcome in `status`.
void show_create_section(const Texts& texts, SecretText& new_code, Status& status);

}  // namespace orva
