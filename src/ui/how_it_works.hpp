// The collapsible explanation of why there is no check to patch.
#pragma once

#include "app/texts.hpp"

namespace orva {

// The collapsible explanation.
void show_how_it_works(const Texts& texts);

}  // namespace orva
