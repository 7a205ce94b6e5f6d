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
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "safe/hardening.hpp"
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
    ASSERT_EQ(create(vault, "same"), test::CREATED_VAULT_SIZE);
    const Bytes first = test::read_file(vault).value();
    EXPECT_EQ(open(vault, "same"), OPENED);
    ASSERT_EQ(create(vault, "same"), test::CREATED_VAULT_SIZE);
    const Bytes second = test::read_file(vault).value();
    EXPECT_EQ(open(vault, "same"), OPENED);

    ASSERT_EQ(first.size(), test::CREATED_VAULT_SIZE);
    ASSERT_EQ(second.size(), test::CREATED_VAULT_SIZE);
    EXPECT_NE(Bytes(first.begin(), first.begin() + SALT_LEN),
              Bytes(second.begin(), second.begin() + SALT_LEN));
    EXPECT_NE(Bytes(first.begin() + SALT_LEN, first.begin() + HEADER_LEN),
              Bytes(second.begin() + SALT_LEN, second.begin() + HEADER_LEN));
}

TEST(CreateSafe, OnlyTheLatestCodeOpens) {
    test::TempDir dir;
    const fs::path vault = dir / "vault.bin";
    ASSERT_EQ(create(vault, "   "), test::CREATED_VAULT_SIZE);
    EXPECT_EQ(open(vault, "   "), OPENED);
    EXPECT_EQ(open(vault, ""), REFUSED);
    EXPECT_EQ(open(vault, "  "), REFUSED);

    ASSERT_EQ(create(vault, "ключ"), test::CREATED_VAULT_SIZE);
    EXPECT_EQ(open(vault, "   "), REFUSED);
    EXPECT_EQ(open(vault, "ключ"), OPENED);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "no temporary file left";
}

constexpr uid_t NOBODY = 65534;

mode_t mode_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

struct Owner {
    uid_t uid;
    gid_t gid;
};

Owner owner_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return {st.st_uid, st.st_gid};
}

// Whoever can read a safe can guess its code offline, so every safe written
// is the user's alone: 0600 less the umask, this user's and their group's,
// whatever mode and owner the file it replaces had. Other owners need root
// (as in CI); without it those cases are left out.
TEST(CreateSafe, EverySafeWrittenIsTheUsersAlone) {
    test::TempDir dir;
    const fs::path vault = dir / "vault.bin";
    for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0277}}) {
        fs::remove(vault);
        const mode_t previous = ::umask(mask);
        auto written = create(vault, "code");
        ::umask(previous);
        ASSERT_EQ(written, test::CREATED_VAULT_SIZE);
        EXPECT_EQ(mode_of(vault), 0600 & ~mask) << "new file, umask " << std::oct << mask;
    }
    const bool root = ::geteuid() == 0;
    const struct {
        mode_t mode;
        bool another_owner;
    } replaced[] = {{0644, false}, {0666, false}, {0644, true}, {0666, true}};
    for (const auto& r : replaced) {
        if (r.another_owner && !root) {
            continue;
        }
        SCOPED_TRACE(testing::Message() << "replaced " << std::oct << r.mode
                                        << (r.another_owner ? " of another user" : ""));
        ASSERT_EQ(::chmod(vault.c_str(), r.mode), 0);
        if (r.another_owner) {
            ASSERT_EQ(::chown(vault.c_str(), NOBODY, NOBODY), 0);
        }
        const mode_t previous = ::umask(022);
        auto written = create(vault, "code");
        ::umask(previous);
        ASSERT_EQ(written, test::CREATED_VAULT_SIZE);
        EXPECT_EQ(mode_of(vault), 0600);
        EXPECT_EQ(owner_of(vault).uid, ::geteuid());
        EXPECT_EQ(owner_of(vault).gid, ::getegid());
    }
    if (!root) {
        GTEST_SKIP() << "only root can give files and folders to another user";
    }
    // In a setgid folder of another group a new file would take that group.
    const fs::path shared = dir / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chown(shared.c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 02777), 0);
    for (const char* which : {"new", "replaced"}) {
        SCOPED_TRACE(testing::Message() << which << " in a setgid folder");
        const mode_t previous = ::umask(022);
        auto written = create(shared / "vault.bin", "code");
        ::umask(previous);
        ASSERT_EQ(written, test::CREATED_VAULT_SIZE);
        EXPECT_EQ(mode_of(shared / "vault.bin"), 0600);
        EXPECT_EQ(owner_of(shared / "vault.bin").uid, ::geteuid());
        EXPECT_EQ(owner_of(shared / "vault.bin").gid, ::getegid());
    }
}

TEST(CreateSafe, ReplacesTheTargetOfALinkAndKeepsTheLink) {
    test::TempDir dir;
    const fs::path vault = dir / "vault.bin";
    test::write_file(dir / "real.bin", Bytes(test::CREATED_VAULT_SIZE, 1));
    fs::create_symlink("real.bin", vault);
    ASSERT_EQ(create(vault, "code"), test::CREATED_VAULT_SIZE);
    EXPECT_TRUE(fs::is_symlink(vault));
    EXPECT_EQ(open(dir / "real.bin", "code"), OPENED);
}

// A link planted by another user beside the program must not redirect a
// create: it is followed only when it belongs to the user running the
// program, to root, or to the owner of its folder, for every link of a chain.
// Needs root to give links away; the CI runs as root.
TEST(CreateSafe, FollowsOnlyLinksOfTheUserRootOrTheFolderOwner) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a link to another user";
    }
    const auto give = [](const fs::path& path, uid_t uid) {
        ASSERT_EQ(::lchown(path.c_str(), uid, uid), 0) << path;
    };
    struct Case {
        const char* name;
        std::function<void(const fs::path& dir)> arrange;  // vault.bin and target.bin
        bool followed;
    };
    const Case cases[] = {
        {"another user's link",
         [&](const fs::path& dir) {
             fs::create_symlink("target.bin", dir / "vault.bin");
             give(dir / "vault.bin", NOBODY);
         },
         false},
        {"another user's dangling link",
         [&](const fs::path& dir) {
             fs::remove(dir / "target.bin");
             fs::create_symlink("target.bin", dir / "vault.bin");
             give(dir / "vault.bin", NOBODY);
         },
         false},
        {"own link to another user's link",
         [&](const fs::path& dir) {
             fs::create_symlink("hop", dir / "vault.bin");
             fs::create_symlink("target.bin", dir / "hop");
             give(dir / "hop", NOBODY);
         },
         false},
        {"link of the folder's owner",
         [&](const fs::path& dir) {
             fs::create_symlink("target.bin", dir / "vault.bin");
             give(dir / "vault.bin", NOBODY);
             give(dir, NOBODY);
         },
         true},
        {"own link (root's)",
         [&](const fs::path& dir) { fs::create_symlink("target.bin", dir / "vault.bin"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::write_file(dir / "target.bin", Bytes(test::CREATED_VAULT_SIZE, 7));
        c.arrange(dir.path());
        const auto before = test::entries_of(dir.path());
        if (c.followed) {
            EXPECT_EQ(create(dir / "vault.bin", "code"), test::CREATED_VAULT_SIZE);
            EXPECT_TRUE(fs::is_symlink(dir / "vault.bin"));
            EXPECT_EQ(open(dir / "target.bin", "code"), OPENED);
        } else {
            EXPECT_FALSE(create(dir / "vault.bin", "code"));
            EXPECT_EQ(test::entries_of(dir.path()), before) << "something was written";
        }
    }
}

// Runs the create in a child hardened as the program hardens itself at start
// (which ignores SIGXFSZ, so writes fail with EFBIG instead of ending the
// process), with a file size limit of `limit` bytes and, when `as_nobody`, as
// the user "nobody" if the test runs as root. 0 when the create failed and
// wiped the key, 1 when not (or the child was killed), 2 when root could not
// be given up.
int create_in_child(const fs::path& vault, rlim_t limit, bool as_nobody) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (as_nobody && ::geteuid() == 0 && (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)) {
            ::_exit(2);
        }
        harden_process();
        const rlimit cap{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &cap);
        Key key;
        key.fill(0xAA);
        auto written = create_safe_at(vault, "new code", key);
        ::_exit(!written && test::all_zero(key) ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return 1;
    }
    return WEXITSTATUS(status);
}

struct FailingWrite {
    const char* name;
    std::function<fs::path(const fs::path& dir)> arrange;  // gives the vault path
    rlim_t file_size_limit = RLIM_INFINITY;
    // Root writes anywhere that permissions alone forbid: run as "nobody", who
    // is then given the directory.
    bool as_nobody = false;
};

fs::path previous_safe(const fs::path& dir) {
    EXPECT_EQ(create(dir / "vault.bin", "previous code"), test::CREATED_VAULT_SIZE)
        << "no previous safe to keep";
    return dir / "vault.bin";
}

const FailingWrite FAILING_WRITES[] = {
    {"vault.bin is a directory",
     [](const fs::path& dir) {
         fs::create_directories(dir / "vault.bin" / "inside");
         return dir / "vault.bin";
     }},
    {"vault.bin is an empty directory",
     [](const fs::path& dir) {
         fs::create_directory(dir / "vault.bin");
         return dir / "vault.bin";
     }},
    {"vault.bin is a link to a directory",
     [](const fs::path& dir) {
         fs::create_directory(dir / "elsewhere");
         fs::create_symlink("elsewhere", dir / "vault.bin");
         return dir / "vault.bin";
     }},
    {"file size limit cuts the write short", previous_safe, 100},
    {"file size limit one byte short of a safe", previous_safe, 135},
    {"file size limit of zero", previous_safe, 0},
    {"directory does not exist", [](const fs::path& dir) { return dir / "missing" / "vault.bin"; }},
    {"place where nobody can create files",
     [](const fs::path&) { return fs::path("/proc/orva-vault.bin"); }},
    {"read-only directory",
     [](const fs::path& dir) {
         fs::path vault = previous_safe(dir);
         fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
         if (::geteuid() == 0) {
             [[maybe_unused]] int ignored = ::chown(dir.c_str(), NOBODY, NOBODY);
         }
         return vault;
     },
     RLIM_INFINITY, true},
};

// Each failure is reported promptly, and the directory is exactly as it was:
// the previous safe byte for byte, with its time, and no temporary file.
TEST(CreateSafe, FailingWriteLeavesThePreviousSafeAndNoTemporaryFile) {
    for (const FailingWrite& c : FAILING_WRITES) {
        test::TempDir dir;
        const fs::path vault = c.arrange(dir.path());
        const bool existed = fs::exists(vault);
        const auto before = test::entries_of(dir.path());
        {
            test::Deadline deadline(c.name, 20);
            if (c.file_size_limit == RLIM_INFINITY && !c.as_nobody) {
                EXPECT_FALSE(create(vault, "new code")) << c.name;
            } else {
                const int outcome = create_in_child(vault, c.file_size_limit, c.as_nobody);
                if (outcome == 2) {
                    std::cout << "skipped \"" << c.name << "\": cannot give up root here\n";
                    continue;
                }
                EXPECT_EQ(outcome, 0) << c.name << ": the create did not fail, or kept its key";
            }
        }
        fs::permissions(dir.path(), fs::perms::owner_all);
        EXPECT_EQ(test::entries_of(dir.path()), before) << c.name;
        EXPECT_EQ(fs::exists(vault), existed) << c.name;
        if (existed && fs::is_regular_file(vault)) {
            EXPECT_EQ(open(vault, "previous code"), OPENED) << c.name;
        }
    }
}

// A pid that surely no longer runs: a child that has exited and been reaped.
pid_t dead_pid() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

// A temporary file name as a writer with `pid` makes them beside vault.bin.
std::string temp_name(pid_t pid, const char* rest = "-7-1f2e3d") {
    return ".vault.bin.tmp-" + std::to_string(pid) + rest;
}

struct LeftOver {
    std::string what;
    std::string name;
    std::function<void(const fs::path& file)> make;
    bool removed;
};

void regular_file(const fs::path& file) {
    test::write_file(file, Bytes(100, 7));
}

// A create removes what a dead writer left and nothing else: not a file that
// only looks like one, not what is not a regular file of ours with one link,
// not a writer's that is still alive.
TEST(CreateSafe, RemovesOnlyTheTemporaryFilesOfDeadWriters) {
    const pid_t dead = dead_pid();
    ASSERT_EQ(::kill(dead, 0), -1);
    const std::vector<LeftOver> left_overs = {
        {"dead writer's temporary file", temp_name(dead), regular_file, true},
        {"dead writer's, time of zero", temp_name(dead, "-1-0"), regular_file, true},
        {"trailing text", temp_name(dead, "-7-1f2e3d.keep"), regular_file, false},
        {"no time", temp_name(dead, "-7"), regular_file, false},
        {"upper-case hex", temp_name(dead, "-7-1F2E3D"), regular_file, false},
        {"decimal point in the counter", temp_name(dead, "-7.5-1f"), regular_file, false},
        {"leading zero", ".vault.bin.tmp-0" + std::to_string(dead) + "-7-1f", regular_file, false},
        {"signed pid", ".vault.bin.tmp-+" + std::to_string(dead) + "-7-1f", regular_file, false},
        {"time past a second", temp_name(dead, "-7-3b9aca00"), regular_file, false},
        {"another file's prefix", ".real.bin.tmp-" + std::to_string(dead) + "-7-1f", regular_file,
         false},
        {"FIFO", temp_name(dead, "-8-1"), [](const fs::path& f) { ::mkfifo(f.c_str(), 0600); },
         false},
        {"symbolic link", temp_name(dead, "-9-1"),
         [](const fs::path& f) {
             regular_file(f.parent_path() / "linked.keep");
             fs::create_symlink("linked.keep", f);
         },
         false},
        {"directory", temp_name(dead, "-10-1"), [](const fs::path& f) { fs::create_directory(f); },
         false},
        {"second hard link", temp_name(dead, "-11-1"),
         [](const fs::path& f) {
             regular_file(f.parent_path() / "hard.keep");
             fs::create_hard_link(f.parent_path() / "hard.keep", f);
         },
         false},
        {"larger than a safe can be", temp_name(dead, "-12-1"),
         [](const fs::path& f) {
             regular_file(f);
             fs::resize_file(f, MAX_VAULT_BYTES + 1);
         },
         false},
        {"another user's file", temp_name(dead, "-13-1"),
         [](const fs::path& f) {
             regular_file(f);
             // Only root can give a file away; anyone else made a file of its own.
             if (::geteuid() == 0) {
                 [[maybe_unused]] int ignored = ::chown(f.c_str(), NOBODY, NOBODY);
             }
         },
         ::geteuid() != 0},
        {"live writer (pid 1)", temp_name(1), regular_file, false},
        {"live writer (our parent)", temp_name(::getppid()), regular_file, false},
    };
    test::TempDir dir;
    for (const LeftOver& l : left_overs) {
        l.make(dir / l.name.c_str());
    }
    ASSERT_EQ(create(dir / "vault.bin", "code"), test::CREATED_VAULT_SIZE);
    for (const LeftOver& l : left_overs) {
        struct stat st {};
        const bool present = ::lstat((dir / l.name.c_str()).c_str(), &st) == 0;
        EXPECT_EQ(present, !l.removed) << l.what << ": " << l.name;
    }
    EXPECT_TRUE(fs::exists(dir / "linked.keep"));
    EXPECT_TRUE(fs::exists(dir / "hard.keep"));
    EXPECT_EQ(open(dir / "vault.bin", "code"), OPENED);
}

}  // namespace
}  // namespace orva
