// The two operations on the safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <variant>

#include "safe/open_error.hpp"
#include "safe/sealing.hpp"

namespace orva {

// The built-in working configuration that every create seals: 92 ASCII bytes.
inline constexpr std::string_view WORKING_CONFIG =
    "OPCONFIG v1: profile=CLASS-2; policy=STRICT; allow=USB-KEY-7731; flag=ORVA{only_key_unlocks}";

// The opened text lives in guarded storage (see secret.hpp).
using OpenResult = std::variant<SecretText, OpenError>;

// Reads vault.bin, derives the key from `code` and the stored salt and unseals.
// The text of the working configuration, or why not. Never writes anything.
[[nodiscard]] OpenResult open_safe(std::string_view code);

// Seals WORKING_CONFIG under `new_code` with a fresh salt and nonce and replaces
// vault.bin. The number of bytes written (136), or nullopt on failure.
// The caller (the create request) handles the empty code.
[[nodiscard]] std::optional<std::uint64_t> create_safe(std::string_view new_code);

// The same at an explicit path, with the key buffer supplied by the caller so
// tests can see it wiped. `key` holds zeros when these return, on every path.
[[nodiscard]] OpenResult open_safe_at(const std::filesystem::path& vault, std::string_view code,
                                      Key& key);
[[nodiscard]] std::optional<std::uint64_t> create_safe_at(const std::filesystem::path& vault,
                                                          std::string_view new_code, Key& key);

// The bytes after the derivation: size rule, split, unseal under `key`, text.
// open_safe_at is read + derive + this; fuzzing and benchmarks use it alone.
[[nodiscard]] OpenResult open_bytes_with_key(std::span<const std::uint8_t> file, const Key& key);

}  // namespace orva
