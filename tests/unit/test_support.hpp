// Helpers shared by the unit tests: temporary directories, files, hex.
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

#include "safe/operations.hpp"
#include "temp_dir.hpp"

namespace orva::test {

inline std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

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

inline void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline std::optional<Bytes> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return Bytes{std::istreambuf_iterator<char>(in), {}};
}

// A vault sealing `plaintext` under `code`, as a create would lay it out.
inline Bytes make_vault(std::string_view code, const Salt& salt, const Nonce& nonce,
                        std::span<const std::uint8_t> plaintext) {
    Key key{};
    KeyWipe wipe(key);
    derive_key(code, salt, key);
    Bytes vault(salt.begin(), salt.end());
    vault.insert(vault.end(), nonce.begin(), nonce.end());
    Bytes sealed = seal(key, nonce, plaintext).value();
    vault.insert(vault.end(), sealed.begin(), sealed.end());
    return vault;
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
