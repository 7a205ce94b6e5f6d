#include "safe/vault_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <system_error>

namespace orva {
namespace {

constexpr const char* VAULT_NAME = "vault.bin";

// Closes a descriptor on every path out of a scope.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now and reports whether the close succeeded (it can report a
    // delayed write error).
    bool close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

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

// The file that a plain create would write through: the target of a link
// named vault.bin rather than the link itself, so that replacing the file
// keeps the link.
std::filesystem::path write_target(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::error_code ec;
        auto target = std::filesystem::canonical(path, ec);
        if (!ec) {
            return target;
        }
    }
    return path;
}

// Temporary files are named ".vault.bin.tmp-<pid>-<counter>-<time>" beside
// the target; the pid tells whose they are.
std::string temp_name_prefix(const std::filesystem::path& target) {
    std::string prefix = ".";
    prefix += target.filename().string();
    prefix += ".tmp-";
    return prefix;
}

// Creates a new, unique file beside `target`. O_EXCL with mode 0666 gives the
// permissions a plain create would give (the umask and any default ACL apply).
int create_temp_beside(const std::filesystem::path& target, std::string& temp_path) {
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
            ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Removes the temporary files that writers killed mid-write left beside
// `target`: those whose process no longer exists. A process killed between
// creating its temporary file and renaming it cannot clean up; without this,
// every such crash would leave one more file behind.
void remove_orphaned_temps(const std::filesystem::path& target) {
    const std::string prefix = temp_name_prefix(target);
    const std::filesystem::path dir = target.parent_path();
    std::error_code ec;
    std::filesystem::directory_iterator it(dir.empty() ? "." : dir, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) {
            continue;
        }
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        if (pid <= 0 || *end != '-' || pid == ::getpid()) {
            continue;
        }
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            ::unlink(it->path().c_str());
        }
    }
}

// Makes a completed rename durable. Best effort: once the rename has happened
// the new file is in place, and reporting failure then would be untrue.
void sync_directory(const std::filesystem::path& target) {
    std::filesystem::path dir = target.parent_path();
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

std::filesystem::path vault_path() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.has_parent_path() || !exe.has_filename()) {
        return VAULT_NAME;
    }
    return exe.parent_path() / VAULT_NAME;
}

bool vault_exists() {
    struct stat st {};
    return ::stat(vault_path().c_str(), &st) == 0;
}

ReadResult read_vault_at(const std::filesystem::path& path) {
    // O_NONBLOCK: opening a FIFO without a writer must not wait for one.
    // O_NOCTTY: a terminal device must not become the controlling terminal.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        return ReadFailure::Unreadable;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return ReadFailure::Unreadable;
    }
    if (st.st_size > static_cast<off_t>(MAX_VAULT_BYTES)) {
        return ReadFailure::TooLarge;
    }
    try {
        // Sized from fstat, but read to the end: the file may change meanwhile.
        // One byte past the bound tells a file that grew too large.
        Bytes bytes(static_cast<std::size_t>(st.st_size) + 1);
        std::size_t used = 0;
        for (;;) {
            if (used == bytes.size()) {
                if (bytes.size() > MAX_VAULT_BYTES) {
                    return ReadFailure::TooLarge;
                }
                bytes.resize(std::min(bytes.size() * 2, MAX_VAULT_BYTES + 1));
            }
            ssize_t n = ::read(fd.get(), bytes.data() + used, bytes.size() - used);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                return ReadFailure::Unreadable;
            }
            if (n == 0) {
                break;
            }
            used += static_cast<std::size_t>(n);
        }
        bytes.resize(used);
        return bytes;
    } catch (const std::bad_alloc&) {
        return ReadFailure::Unreadable;
    }
}

ReadResult read_vault() {
    return read_vault_at(vault_path());
}

bool write_vault_at(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    const std::filesystem::path target = write_target(path);
    remove_orphaned_temps(target);
    std::string temp;
    Fd fd(create_temp_beside(target, temp));
    if (fd.get() < 0) {
        return false;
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
