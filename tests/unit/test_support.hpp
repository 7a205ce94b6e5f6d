// Helpers of the unit tests alone (hex, directory listings, deadlines), with
// the shared test support.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "files.hpp"
#include "safe/operations.hpp"
#include "temp_dir.hpp"
#include "vaults.hpp"

namespace orva::test {

inline Bytes from_hex(std::string_view hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

template <std::size_t N>
std::array<std::uint8_t, N> array_from_hex(std::string_view hex) {
    Bytes bytes = from_hex(hex);
    std::array<std::uint8_t, N> out{};
    std::copy_n(bytes.begin(), std::min(N, bytes.size()), out.begin());
    return out;
}

// What a directory holds, seen without following links or opening anything but
// regular files: for every entry its kind, size and modification time, and the
// bytes of a regular file or the target of a link.
inline std::map<std::string, std::string> entries_of(const std::filesystem::path& dir) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        std::string seen = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                           std::to_string(st.st_mtim.tv_sec) + "." +
                           std::to_string(st.st_mtim.tv_nsec) + " ";
        if (S_ISREG(st.st_mode)) {
            const Bytes bytes = read_file(entry.path()).value_or(Bytes{});
            seen.append(bytes.begin(), bytes.end());
        } else if (S_ISLNK(st.st_mode)) {
            seen += std::filesystem::read_symlink(entry.path()).string();
        }
        entries[entry.path().lexically_relative(dir).string()] = seen;
    }
    return entries;
}

// Ends the test process with a message when the scope has not finished within
// `seconds`, so that an operation that hangs fails the test instead of
// stalling it.
class Deadline {
  public:
    Deadline(const char* what, unsigned seconds) {
        what_ = what;
        ::signal(SIGALRM, on_alarm);
        ::alarm(seconds);
    }
    ~Deadline() { ::alarm(0); }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

  private:
    static void on_alarm(int) {
        constexpr char prefix[] = "hung, no outcome within the deadline: ";
        [[maybe_unused]] auto n = ::write(STDERR_FILENO, prefix, sizeof prefix - 1);
        n = ::write(STDERR_FILENO, what_, std::strlen(what_));
        n = ::write(STDERR_FILENO, "\n", 1);
        ::_exit(1);
    }
    static inline const char* what_ = "";
};

inline bool all_zero(const Key& key) {
    return std::all_of(key.begin(), key.end(), [](std::uint8_t b) { return b == 0; });
}

}  // namespace orva::test
