// The folder of the running executable, where the program keeps what lies
// beside it: vault.bin and the paste helper.
#pragma once

#include <filesystem>
#include <optional>

namespace orva {

// The folder of /proc/self/exe, worked out anew at every call; nullopt when
// that path cannot be had.
[[nodiscard]] std::optional<std::filesystem::path> program_folder();

}  // namespace orva
