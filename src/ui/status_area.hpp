// The status area: the outcome of the last request in the current language.
#pragma once

#include "app/state.hpp"
#include "app/texts.hpp"

namespace orva {

// The outcome of the last request: a line, or the success or refusal card.
void show_status(const Texts& texts, const Status& status);

}  // namespace orva
