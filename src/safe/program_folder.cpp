/*
 * Reads the kernel's link to the running executable and drops the file name.
 */
#include "safe/program_folder.hpp"

#include <system_error>

namespace orva {

std::optional<std::filesystem::path> program_folder() {
    std::error_code ec;
    // With ec passed, a failed read sets it instead of throwing.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.has_parent_path() || !exe.has_filename()) {
        return std::nullopt;
    }
    return exe.parent_path();
}

}  // namespace orva
