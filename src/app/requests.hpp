// The open and create requests of the window: the safe's outcomes as Status
// values.
#pragma once

#include <string_view>

#include "app/state.hpp"

namespace orva {

// The open request: runs open_safe with `code` and maps its outcome to a Status.
[[nodiscard]] Status open_request(std::string_view code);
// The create request: NeedNewCode for an empty code, otherwise create_safe.
[[nodiscard]] Status create_request(std::string_view new_code);

}  // namespace orva
