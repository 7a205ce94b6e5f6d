// The vault file: where it lies, its layout, and its whole-file read.
//
// Layout (no magic, no version, no length field):
//   0..15   salt   (Argon2id)
//   16..27  nonce  (ChaCha20-Poly1305, IETF)
//   28..    ciphertext followed by the 16-byte tag
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <variant>
#include <vector>

#include "safe/secret.hpp"

namespace orva {

inline constexpr std::size_t SALT_LEN = 16;
inline constexpr std::size_t NONCE_LEN = 12;
inline constexpr std::size_t HEADER_LEN = SALT_LEN + NONCE_LEN;  // 28
inline constexpr std::size_t TAG_LEN = 16;

// A safe written by this program is 136 bytes. Anything larger than this bound
// is refused before it is read, so a huge or endless file cannot exhaust memory.
inline constexpr std::size_t MAX_VAULT_BYTES = std::size_t{1} << 20;

using Bytes = std::vector<std::uint8_t>;

// Why a read produced no buffer. open_safe maps Unreadable to NotFound and
// TooLarge to Damaged.
enum class ReadFailure { Unreadable, TooLarge };
// The bytes read are kept in guarded storage, like everything an open touches.
using ReadResult = std::variant<SecretBytes, ReadFailure>;

// vault.bin beside the running executable (/proc/self/exe), or the relative
// "vault.bin" when that path cannot be had. Worked out anew at every call.
std::filesystem::path vault_path();

// True when a metadata query of vault_path() succeeds, following links. Any
// kind of entry counts (a directory named vault.bin is "present"). Never throws.
bool vault_exists();

// The whole file at `path`. Accepts regular files only (after following
// links), checked before opening and again after; opens without blocking.
// FIFOs, devices and directories are Unreadable and never opened.
ReadResult read_vault_at(const std::filesystem::path& path);
ReadResult read_vault();

}  // namespace orva
