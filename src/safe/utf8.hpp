// Turning decrypted bytes into text.
#pragma once

#include <cstdint>
#include <span>

#include "safe/secret.hpp"

namespace orva {

// Valid UTF-8 passes unchanged; each maximal ill-formed subpart becomes one
// U+FFFD (the Unicode "substitution of maximal subparts" practice, as in the
// WHATWG decoder). The text is an opened safe's: it goes to guarded storage.
[[nodiscard]] SecretText to_text_lossy(std::span<const std::uint8_t> bytes);

}  // namespace orva
