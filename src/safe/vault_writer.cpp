#include "safe/vault_writer.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "safe/file_descriptor.hpp"
#include "safe/vault_reader.hpp"

namespace orva {
namespace {

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;  // an error, or a write that accepts nothing
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Whether a link may be followed: only when it belongs to the user running
// the program, to root, or to the owner of the folder it lies in. The kernel
// applies this rule to links in sticky world-writable folders when it opens a
// path; the link here is resolved by the program itself, so the program
// applies it, everywhere. Otherwise anyone who can put a link beside the
// program could make its create replace a file of their choosing.
bool link_is_trusted(const std::filesystem::path& link, const struct stat& link_stat) {
    if (link_stat.st_uid == ::geteuid() || link_stat.st_uid == 0) {
        return true;
    }
    const std::filesystem::path dir = link.parent_path();
    struct stat dir_stat {};
    return ::stat(dir.empty() ? "." : dir.c_str(), &dir_stat) == 0 &&
           dir_stat.st_uid == link_stat.st_uid;
}

// The file that a plain create would write through: when vault.bin is a link
// (or a chain of links) to an existing file, that file, so that replacing it
// keeps the link. A dangling link is not followed: it is replaced by a regular
// file, rather than creating a file wherever the link happens to point.
// nullopt when a link on the way may not be followed.
std::optional<std::filesystem::path> write_target(const std::filesystem::path& path) {
    constexpr int MAX_LINKS = 40;  // as the kernel's own limit for one lookup
    std::filesystem::path at = path;
    for (int hops = 0; hops <= MAX_LINKS; ++hops) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) {
            return path;  // dangling: the link itself is replaced
        }
        if (!S_ISLNK(st.st_mode)) {
            if (hops == 0) {
                return path;
            }
            std::error_code ec;
            std::filesystem::path target = std::filesystem::canonical(at, ec);
            return ec ? path : target;
        }
        if (!link_is_trusted(at, st)) {
            return std::nullopt;
        }
        std::error_code ec;
        const std::filesystem::path next = std::filesystem::read_symlink(at, ec);
        if (ec) {
            return std::nullopt;
        }
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return std::nullopt;  // a loop, or a chain too long to follow
}

// Temporary files are named ".<target>.tmp-<pid>-<counter>-<time>" beside
// the target (pid and counter in decimal, the nanoseconds in hex); the pid
// tells whose they are.
std::string temp_name_prefix(const std::filesystem::path& target) {
    std::string prefix = ".";
    prefix += target.filename().string();
    prefix += ".tmp-";
    return prefix;
}

// Creates a new, unique file beside `target` with mode `mode` (less the umask;
// any default ACL applies).
int create_temp_beside(const std::filesystem::path& target, mode_t mode, std::string& temp_path) {
    std::filesystem::path dir = target.parent_path();
    std::string prefix =
        (dir.empty() ? std::string() : dir.string() + "/") + temp_name_prefix(target);
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        struct timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, "%ld-%u-%lx", static_cast<long>(::getpid()), ++counter,
                      static_cast<unsigned long>(now.tv_nsec));
        temp_path = prefix + suffix;
        int fd =
            ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// One number of a temporary file's name, exactly as snprintf writes it: digits
// of `base` (lower-case hex), no sign, no leading zero, at most `max`.
bool parse_field(std::string_view text, int base, unsigned long max, unsigned long& value) {
    if (text.empty() || (text.size() > 1 && text[0] == '0')) {
        return false;
    }
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size() || value > max) {
        return false;
    }
    // from_chars takes upper-case hex too; snprintf's %lx never writes it.
    return std::none_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'F'; });
}

// The writer's pid when `name` is exactly a temporary file name for the target
// with this prefix, 0 otherwise.
pid_t temp_file_owner(std::string_view name, std::string_view prefix) {
    if (name.substr(0, prefix.size()) != prefix) {
        return 0;
    }
    std::string_view rest = name.substr(prefix.size());
    const auto first = rest.find('-');
    const auto second = first == rest.npos ? rest.npos : rest.find('-', first + 1);
    if (second == rest.npos) {
        return 0;
    }
    unsigned long pid = 0, counter = 0, nanoseconds = 0;
    if (!parse_field(rest.substr(0, first), 10, std::numeric_limits<pid_t>::max(), pid) ||
        pid == 0 ||
        !parse_field(rest.substr(first + 1, second - first - 1), 10,
                     std::numeric_limits<unsigned>::max(), counter) ||
        !parse_field(rest.substr(second + 1), 16, 999'999'999, nanoseconds)) {
        return 0;
    }
    return static_cast<pid_t>(pid);
}

// Removes the temporary files that writers killed mid-write left beside
// `target`: those whose process no longer exists. A process killed between
// creating its temporary file and renaming it cannot clean up; without this,
// every such crash would leave one more file behind.
//
// Only what such a writer leaves can go: a name in the exact format, a regular
// file of ours with one link and at most the size of a safe. A writer in
// another pid namespace that shares the directory looks dead here; if its file
// goes, its rename fails and its create reports CreateFailed, while vault.bin
// itself is never touched.
void remove_orphaned_temps(const std::filesystem::path& target) {
    const std::string prefix = temp_name_prefix(target);
    const std::filesystem::path dir = target.parent_path();
    int dir_fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) {
        return;
    }
    DIR* listing = ::fdopendir(dir_fd);  // owns dir_fd from here on
    if (listing == nullptr) {
        ::close(dir_fd);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const pid_t pid = temp_file_owner(entry->d_name, prefix);
        if (pid == 0 || pid == ::getpid()) {
            continue;
        }
        struct stat st {};
        if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1 ||
            st.st_size > static_cast<off_t>(MAX_VAULT_BYTES)) {
            continue;
        }
        if (::kill(pid, 0) != 0 && errno == ESRCH) {
            ::unlinkat(dir_fd, entry->d_name, 0);
        }
    }
    ::closedir(listing);
}

// Makes a completed rename durable. Best effort: once the rename has happened
// the new file is in place, and reporting failure then would be untrue.
void sync_directory(const std::filesystem::path& target) {
    try {
        std::filesystem::path dir = target.parent_path();
        int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    } catch (const std::bad_alloc&) {
        // The rename has happened; a missing sync must not turn it into a failure.
    }
}

}  // namespace

bool write_vault_at(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    const std::optional<std::filesystem::path> followed = write_target(path);
    if (!followed) {
        return false;  // nothing is written through a stranger's link
    }
    const std::filesystem::path& target = *followed;
    remove_orphaned_temps(target);
    // Every safe written is the user's alone, a replaced one too: anyone who
    // can read a safe can guess codes offline, with no limit on attempts, so
    // a wider mode or another owner of the file it replaces is not carried
    // over. Created with 0600 (less the umask), it is never readable more
    // widely, not even while empty.
    std::string temp;
    Fd fd(create_temp_beside(target, 0600, temp));
    if (fd.get() < 0) {
        return false;
    }
    // In a setgid folder a new file takes the folder's group; it gets the
    // user's own. Best effort: on a 0600 file the group grants nothing, and
    // some file systems (vfat) cannot change it.
    struct stat created {};
    if (::fstat(fd.get(), &created) == 0 && created.st_gid != ::getegid()) {
        [[maybe_unused]] int ignored = ::fchown(fd.get(), static_cast<uid_t>(-1), ::getegid());
    }
    bool written = write_all(fd.get(), bytes) && ::fsync(fd.get()) == 0 && fd.close() &&
                   ::rename(temp.c_str(), target.c_str()) == 0;
    if (!written) {
        ::unlink(temp.c_str());
        return false;
    }
    sync_directory(target);
    return true;
}

bool write_vault(std::span<const std::uint8_t> bytes) {
    return write_vault_at(vault_path(), bytes);
}

}  // namespace orva
