// Turning decrypted bytes into text.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace orva {

// Valid UTF-8 passes unchanged; each maximal ill-formed subpart becomes one
// U+FFFD (the Unicode "substitution of maximal subparts" practice, as in the
// WHATWG decoder).
std::string to_text_lossy(std::span<const std::uint8_t> bytes);

}  // namespace orva
