// Whole files in and out, for setting up a case and looking at what it left.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "safe/vault_reader.hpp"

namespace orva::test {

inline std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Replaces the file at `path` with exactly `bytes` (a plain write, nothing
// like the core's durable one).
void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// The bytes of the file at `path`, nullopt when it cannot be opened.
std::optional<Bytes> read_file(const std::filesystem::path& path);

// The file as text; empty when it cannot be opened.
std::string read_text(const std::filesystem::path& path);

}  // namespace orva::test
