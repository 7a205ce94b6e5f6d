// create_safe_at: fresh salt and nonce every time, the replaced safe, the
// permissions of the new file, and failing writes that must leave the previous
// safe as it was.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "test_support.hpp"

namespace orva {
namespace {

namespace fs = std::filesystem;

std::optional<std::uint64_t> create(const fs::path& vault, std::string_view code) {
    Key key{};
    return create_safe_at(vault, code, key);
}

OpenResult open(const fs::path& vault, std::string_view code) {
    Key key{};
    return open_safe_at(vault, code, key);
}

const OpenResult OPENED{std::string(WORKING_CONFIG)};
const OpenResult REFUSED{OpenError::KeyDidNotFit};

TEST(CreateSafe, TwiceWithOneCodeGivesTwoDifferentSafes) {
    test::TempDir dir;
    const fs::path vault = dir / "vault.bin";
    ASSERT_EQ(create(vault, "same"), 136u);
    const Bytes first = test::read_file(vault).value();
    EXPECT_EQ(open(vault, "same"), OPENED);
    ASSERT_EQ(create(vault, "same"), 136u);
    const Bytes second = test::read_file(vault).value();
    EXPECT_EQ(open(vault, "same"), OPENED);

    ASSERT_EQ(first.size(), 136u);
    ASSERT_EQ(second.size(), 136u);
    EXPECT_NE(Bytes(first.begin(), first.begin() + SALT_LEN),
              Bytes(second.begin(), second.begin() + SALT_LEN));
    EXPECT_NE(Bytes(first.begin() + SALT_LEN, first.begin() + HEADER_LEN),
              Bytes(second.begin() + SALT_LEN, second.begin() + HEADER_LEN));
}

TEST(CreateSafe, OnlyTheLatestCodeOpens) {
    test::TempDir dir;
    const fs::path vault = dir / "vault.bin";
    ASSERT_EQ(create(vault, "   "), 136u);
    EXPECT_EQ(open(vault, "   "), OPENED);
    EXPECT_EQ(open(vault, ""), REFUSED);
    EXPECT_EQ(open(vault, "  "), REFUSED);

    ASSERT_EQ(create(vault, "ключ"), 136u);
    EXPECT_EQ(open(vault, "   "), REFUSED);
    EXPECT_EQ(open(vault, "ключ"), OPENED);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "no temporary file left";
}

// Mode 0666 less the umask, for a new file and for a replaced one.
TEST(CreateSafe, FileGetsThePermissionsOfAPlainCreate) {
    test::TempDir dir;
    const fs::path vault = dir / "vault.bin";
    for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
        const mode_t previous = ::umask(mask);
        auto written = create(vault, "code");
        ::umask(previous);
        ASSERT_EQ(written, 136u);
        struct stat st {};
        ASSERT_EQ(::stat(vault.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << "umask " << std::oct << mask;
    }
}

TEST(CreateSafe, ReplacesTheTargetOfALinkAndKeepsTheLink) {
    test::TempDir dir;
    const fs::path vault = dir / "vault.bin";
    test::write_file(dir / "real.bin", Bytes(136, 1));
    fs::create_symlink("real.bin", vault);
    ASSERT_EQ(create(vault, "code"), 136u);
    EXPECT_TRUE(fs::is_symlink(vault));
    EXPECT_EQ(open(dir / "real.bin", "code"), OPENED);
}

TEST(CreateSafe, KeyIsZerosAfterSuccessAndFailure) {
    test::TempDir dir;
    fs::create_directory(dir / "taken");
    for (const char* name : {"vault.bin", "taken"}) {
        Key key;
        key.fill(0xAA);
        create_safe_at(dir / name, "code", key);
        EXPECT_TRUE(test::all_zero(key)) << name;
    }
}

// What a directory holds: names and the bytes of regular files.
std::map<std::string, Bytes> snapshot(const fs::path& dir) {
    std::map<std::string, Bytes> entries;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        entries[entry.path().lexically_relative(dir).string()] =
            entry.is_regular_file() ? test::read_file(entry.path()).value() : Bytes{};
    }
    return entries;
}

// Runs the create in a child whose file size limit is `limit` bytes (SIGXFSZ
// ignored, so writes fail with EFBIG instead). True when it failed and wiped
// the key.
bool create_fails_with_file_size_limit(const fs::path& vault, rlim_t limit) {
    pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit cap{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &cap);
        Key key;
        key.fill(0xAA);
        auto written = create_safe_at(vault, "new code", key);
        ::_exit(!written && test::all_zero(key) ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

struct FailingWrite {
    const char* name;
    std::function<fs::path(const fs::path& dir)> arrange;  // gives the vault path
    rlim_t file_size_limit = RLIM_INFINITY;
    bool needs_non_root = false;  // root writes anywhere permissions alone forbid
};

fs::path previous_safe(const fs::path& dir) {
    create(dir / "vault.bin", "previous code");
    return dir / "vault.bin";
}

const FailingWrite FAILING_WRITES[] = {
    {"vault.bin is a directory",
     [](const fs::path& dir) {
         fs::create_directories(dir / "vault.bin" / "inside");
         return dir / "vault.bin";
     }},
    {"file size limit cuts the write short", previous_safe, 100},
    {"file size limit of zero", previous_safe, 0},
    {"directory does not exist", [](const fs::path& dir) { return dir / "missing" / "vault.bin"; }},
    {"place where nobody can create files",
     [](const fs::path&) { return fs::path("/proc/orva-vault.bin"); }},
    {"read-only directory",
     [](const fs::path& dir) {
         fs::path vault = previous_safe(dir);
         fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
         return vault;
     },
     RLIM_INFINITY, true},
};

TEST(CreateSafe, FailingWriteLeavesThePreviousSafeAndNoTemporaryFile) {
    for (const FailingWrite& c : FAILING_WRITES) {
        if (c.needs_non_root && ::geteuid() == 0) {
            continue;
        }
        test::TempDir dir;
        const fs::path vault = c.arrange(dir.path());
        const bool existed = fs::exists(vault);
        const auto before = snapshot(dir.path());
        if (c.file_size_limit == RLIM_INFINITY) {
            EXPECT_FALSE(create(vault, "new code")) << c.name;
        } else {
            EXPECT_TRUE(create_fails_with_file_size_limit(vault, c.file_size_limit)) << c.name;
        }
        fs::permissions(dir.path(), fs::perms::owner_all);
        EXPECT_EQ(snapshot(dir.path()), before) << c.name;
        EXPECT_EQ(fs::exists(vault), existed) << c.name;
        if (existed && fs::is_regular_file(vault)) {
            EXPECT_EQ(open(vault, "previous code"), OPENED) << c.name;
        }
    }
}

}  // namespace
}  // namespace orva
