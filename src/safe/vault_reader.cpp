#include "safe/vault_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>

#include "safe/file_descriptor.hpp"
#include "safe/program_folder.hpp"

namespace orva {
namespace {

constexpr const char* VAULT_NAME = "vault.bin";

}  // namespace

std::filesystem::path vault_path() {
    const std::optional<std::filesystem::path> folder = program_folder();
    return folder ? *folder / VAULT_NAME : VAULT_NAME;
}

bool vault_exists() {
    try {
        struct stat st {};
        return ::stat(vault_path().c_str(), &st) == 0;
    } catch (const std::bad_alloc&) {
        return false;  // the path itself could not be held
    }
}

ReadResult read_vault_at(const std::filesystem::path& path) {
    // Opening a device or a FIFO can itself have effects (a tape rewinds, a
    // blocked writer is let go), so anything but a regular file is turned
    // away before it is opened. The check after the open catches a swap
    // in between.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode)) {
        return ReadFailure::Unreadable;
    }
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
        SecretBytes bytes(static_cast<std::size_t>(st.st_size) + 1);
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
    try {
        return read_vault_at(vault_path());
    } catch (const std::bad_alloc&) {
        return ReadFailure::Unreadable;  // the path itself could not be held
    }
}

}  // namespace orva
