// Fuzzes the open path from a real file: read_vault_at (the checks on the
// path, its growing read, the size bound) and open_safe_at up to and past the
// derivation. The input becomes a file in memory (a memfd) that is opened
// through /proc/self/fd, as a vault.bin on disk is opened.
//
// Two seams, both made at link time in this executable alone (-Wl,--wrap):
//   fstat    may report another size than the file has, as when the file
//            grows or shrinks between fstat and the read;
//   crypto_pwhash  gives the fixed fuzz key at once instead of spending 19 MiB
//            and two Argon2 passes, and records that it ran and on which salt.
//
// Input: byte 0 picks the fstat report (bits 0-1: the true size, less, more,
// zero) and whether the file is stretched with zeros to within two bytes of
// the size bound (bit 2); byte 1 sets how much; the rest is the file.
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "open_oracle.hpp"
#include "safe/operations.hpp"
#include "safe/vault_reader.hpp"

extern "C" {
int __real_fstat(int fd, struct stat* st);
}

namespace {

using orva::Bytes;
using orva::OpenError;
using orva::OpenResult;
using orva::ReadFailure;
using orva::ReadResult;

constexpr const char* FUZZED = "read_vault_at/open_safe_at";
constexpr std::string_view CODE = "fuzz code";

struct Seams {
    int memfd = -1;
    ino_t inode = 0;
    bool lying = false;
    off_t reported_size = 0;  // what fstat says of the memfd while lying
    int derivations = 0;
    Bytes salt;  // of the last derivation
};
Seams g_seams;

void fail(const char* what) {
    orva::check::fail(FUZZED, what);
}

// One comparison for the whole stretch, not a loop the coverage instrumentation
// would follow byte by byte.
bool only_zeros(std::span<const std::uint8_t> bytes) {
    static const Bytes zeros(orva::MAX_VAULT_BYTES + 8, 0);
    return bytes.size() <= zeros.size() &&
           std::memcmp(bytes.data(), zeros.data(), bytes.size()) == 0;
}

}  // namespace

extern "C" int __wrap_fstat(int fd, struct stat* st) {
    const int result = __real_fstat(fd, st);
    if (result == 0 && g_seams.lying && st->st_ino == g_seams.inode) {
        st->st_size = g_seams.reported_size;
    }
    return result;
}

extern "C" int __wrap_crypto_pwhash(unsigned char* out, unsigned long long outlen,
                                    const char* passwd, unsigned long long passwdlen,
                                    const unsigned char* salt, unsigned long long, size_t, int) {
    if (outlen != orva::KEY_LEN || std::string_view(passwd, passwdlen) != CODE) {
        fail("the derivation was not asked for the key of the code");
    }
    ++g_seams.derivations;
    g_seams.salt.assign(salt, salt + orva::SALT_LEN);
    std::memcpy(out, orva::check::FUZZ_KEY.data(), orva::KEY_LEN);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!orva::crypto_init()) {
        std::abort();
    }
    g_seams.memfd = ::memfd_create("vault.bin", MFD_CLOEXEC);
    struct stat st {};
    if (g_seams.memfd < 0 || __real_fstat(g_seams.memfd, &st) != 0) {
        std::abort();
    }
    g_seams.inode = st.st_ino;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::uint8_t mode = data[0];
    const std::uint8_t amount = data[1];
    const std::span<const std::uint8_t> content(data + 2, size - 2);

    // The file: the content, stretched with zeros when asked.
    std::size_t length = content.size();
    if ((mode & 0xFC) == 0xFC) {
        length = std::max(length, orva::MAX_VAULT_BYTES - 2 + amount % 5);
    }
    const int fd = g_seams.memfd;
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, content.data(), content.size(), 0) != static_cast<ssize_t>(content.size()) ||
        ::ftruncate(fd, static_cast<off_t>(length)) != 0) {
        std::abort();
    }
    const off_t true_size = static_cast<off_t>(length);
    switch (mode & 3) {
        case 0:
            g_seams.reported_size = true_size;
            break;
        case 1:
            g_seams.reported_size = true_size * amount / 256;
            break;  // grew since
        case 2:
            g_seams.reported_size = true_size + 1 + amount;
            break;  // shrank since
        case 3:
            g_seams.reported_size = 0;
            break;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    // The reader: the whole file, or too large by what fstat said or by what
    // the read found.
    g_seams.lying = true;
    const ReadResult read = orva::read_vault_at(path);
    const bool too_large = g_seams.reported_size > static_cast<off_t>(orva::MAX_VAULT_BYTES) ||
                           length > orva::MAX_VAULT_BYTES;
    if (too_large) {
        if (!std::holds_alternative<ReadFailure>(read) ||
            std::get<ReadFailure>(read) != ReadFailure::TooLarge) {
            fail("a file past the size bound was not turned away as too large");
        }
    } else {
        const orva::SecretBytes* bytes = std::get_if<orva::SecretBytes>(&read);
        if (bytes == nullptr) {
            fail("a readable file was not read");
        }
        if (bytes->size() != length ||
            !std::equal(content.begin(), content.end(), bytes->begin()) ||
            !only_zeros(std::span(*bytes).subspan(content.size()))) {
            fail("the bytes read are not the file's");
        }
    }

    // The open path: the size rule before the derivation, then the derivation
    // on the file's salt and the unsealing under its key.
    g_seams.derivations = 0;
    orva::Key key{};
    const OpenResult opened = orva::open_safe_at(path, CODE, key);
    g_seams.lying = false;
    const bool derives = !too_large && length > orva::HEADER_LEN;
    if (g_seams.derivations != (derives ? 1 : 0)) {
        fail(derives ? "no derivation for a file that holds a salt"
                     : "a derivation for a file that is damaged");
    }
    if (derives && !std::equal(g_seams.salt.begin(), g_seams.salt.end(),
                               std::get<orva::SecretBytes>(read).begin())) {
        fail("the derivation did not get the file's first 16 bytes as its salt");
    }
    if (std::any_of(key.begin(), key.end(), [](std::uint8_t b) { return b != 0; })) {
        fail("the key was not wiped");
    }
    if (too_large) {
        orva::check::expect_same(FUZZED, opened, OpenError::Damaged);
    } else {
        orva::check::expect_same(FUZZED, opened,
                                 orva::check::expected_outcome(std::get<orva::SecretBytes>(read)));
    }
    return 0;
}
