// The vault file: where it lies and its whole-file read. Its byte layout is
// vault_layout.hpp.
#pragma once

#include <filesystem>
#include <variant>

#include "safe/secret.hpp"
#include "safe/vault_layout.hpp"

namespace orva {

// Why a read produced no buffer. open_safe maps Unreadable to NotFound and
// TooLarge to Damaged.
enum class ReadFailure { Unreadable, TooLarge };
// The bytes read are kept in guarded storage, like everything an open touches.
using ReadResult = std::variant<SecretBytes, ReadFailure>;

// vault.bin beside the running executable (/proc/self/exe), or the relative
// "vault.bin" when that path cannot be had. Worked out anew at every call.
[[nodiscard]] std::filesystem::path vault_path();

// True when a metadata query of vault_path() succeeds, following links. Any
// kind of entry counts (a directory named vault.bin is "present"). Never throws.
[[nodiscard]] bool vault_exists();

// The whole file at `path`. Accepts regular files only (after following
// links), checked before opening and again after; opens without blocking.
// FIFOs, devices and directories are Unreadable and never opened.
[[nodiscard]] ReadResult read_vault_at(const std::filesystem::path& path);
[[nodiscard]] ReadResult read_vault();

}  // namespace orva
