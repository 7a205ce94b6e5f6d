// The byte layout of vault.bin (no magic, no version, no length field):
//   0..15   salt   (Argon2id)
//   16..27  nonce  (ChaCha20-Poly1305, IETF)
//   28..    ciphertext followed by the 16-byte tag
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orva {

inline constexpr std::size_t SALT_LEN = 16;
inline constexpr std::size_t NONCE_LEN = 12;
inline constexpr std::size_t HEADER_LEN = SALT_LEN + NONCE_LEN;  // 28
inline constexpr std::size_t TAG_LEN = 16;

// A safe written by this program is 136 bytes. Anything larger than this bound
// is refused before it is read, so a huge or endless file cannot exhaust memory.
inline constexpr std::size_t MAX_VAULT_BYTES = std::size_t{1} << 20;

using Bytes = std::vector<std::uint8_t>;

}  // namespace orva
