// The status area: the outcome of the last request in the current language.
#pragma once

#include "state.hpp"
#include "texts.hpp"

namespace orva {

// The outcome of the last request: a line, or the success or refusal card.
void show_status(const Texts& texts, const Status& status);

}  // namespace orva
