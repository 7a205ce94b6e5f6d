// Safes made for a test, and what a safe made by the program looks like.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string_view>

#include "safe/operations.hpp"
#include "safe/sealing.hpp"

namespace orva::test {

// The size of every safe the program creates: salt, nonce, the sealed
// working configuration and its tag.
inline constexpr std::size_t CREATED_VAULT_SIZE = HEADER_LEN + WORKING_CONFIG.size() + TAG_LEN;
static_assert(CREATED_VAULT_SIZE == 136);

// A vault sealing `plaintext` under `code`, laid out as a create lays it out.
Bytes seal_vault(std::string_view code, const Salt& salt, const Nonce& nonce,
                 std::span<const std::uint8_t> plaintext);
// The same with a fresh random salt and nonce.
Bytes seal_vault(std::string_view code, std::span<const std::uint8_t> plaintext);

// True when `result` is the working configuration, whole.
bool is_working_config(const OpenResult& result);

// True when the safe at `vault` opens under `code` to the working configuration.
bool opens_with(const std::filesystem::path& vault, std::string_view code);

}  // namespace orva::test
