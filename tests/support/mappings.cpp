/*
 * Parses the kernel's smaps listing line by line to find the flags of the mapping that holds an
 * address, and judges from the user id and the lock limit whether memory can be locked.
 */
#include "mappings.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>

namespace orva::test {

std::optional<std::vector<std::string>> mapping_flags(const void* pointer) {
    const auto at = reinterpret_cast<std::uintptr_t>(pointer);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        const auto dash = first.find('-');
        if (first.back() != ':' && dash != std::string::npos) {  // a mapping's header line
            const std::uintptr_t begin = std::stoull(first.substr(0, dash), nullptr, 16);
            const std::uintptr_t end = std::stoull(first.substr(dash + 1), nullptr, 16);
            // The flags stand some lines below this header, so the match is kept until the next
            // header. The end is exclusive: in 1000-2000, address 0x1fff is inside and 0x2000 is
            // not.
            inside = at >= begin && at < end;
        } else if (inside && first == "VmFlags:") {
            std::vector<std::string> flags;
            for (std::string flag; fields >> flag;) {
                flags.push_back(flag);
            }
            return flags;
        }
    }
    return std::nullopt;
}

bool has_flag(const std::vector<std::string>& flags, const char* flag) {
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

bool may_lock(std::size_t bytes) {
    // Zeroed, so that after a failed getrlimit only root or a request of 0 bytes passes.
    rlimit memlock{};
    ::getrlimit(RLIMIT_MEMLOCK, &memlock);
    return ::geteuid() == 0 || memlock.rlim_cur == RLIM_INFINITY || memlock.rlim_cur >= bytes;
}

}  // namespace orva::test
