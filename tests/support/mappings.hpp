// The kernel's view of this process's memory, from /proc/self/smaps.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orva::test {

// The VmFlags of the mapping that holds `pointer` ("lo" locked, "dd" left out
// of core dumps...); none when no mapping holds it.
std::optional<std::vector<std::string>> mapping_flags(const void* pointer);

bool has_flag(const std::vector<std::string>& flags, const char* flag);

// Whether this process may lock `bytes` more: root, or a lock limit that
// leaves room for them.
bool may_lock(std::size_t bytes);

}  // namespace orva::test
