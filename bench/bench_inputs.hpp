// The code and salt every derivation benchmark uses.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace orva::bench {

inline constexpr std::string_view CODE = "seven blue kettles";
inline constexpr std::array<std::uint8_t, 16> SALT = {
    0x3a, 0x91, 0x07, 0xc4, 0x5e, 0x22, 0xd8, 0x6b, 0xf0, 0x19, 0xa7, 0x4c, 0x83, 0x2e, 0x65, 0xbd};

}  // namespace orva::bench
