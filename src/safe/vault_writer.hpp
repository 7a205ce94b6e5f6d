// The vault file's durable replacement: what a create writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace orva {

// Replaces the file at `path` with exactly `bytes`, atomically and durably:
// a temporary file in the same directory, written whole and fsync'ed, renamed
// over the target, then the directory fsync'ed. The file written, new or in
// place of another, is 0600 less the umask and belongs to this user and
// their group, whatever mode and owner a replaced file had. A link at `path`
// is followed only when it belongs to this user, to root or to the owner of
// its folder (each link of a chain); otherwise nothing is written. On any
// failure the temporary file is removed and the previous file is left as it
// was. Returns success.
[[nodiscard]] bool write_vault_at(const std::filesystem::path& path,
                                  std::span<const std::uint8_t> bytes);
[[nodiscard]] bool write_vault(std::span<const std::uint8_t> bytes);

}  // namespace orva
