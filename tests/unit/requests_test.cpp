// The window's requests and the vault beside the executable. These tests use
// the real vault.bin beside this test executable (serialised by CTest).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/requests.hpp"
#include "test_support.hpp"

namespace orva {
namespace {

namespace fs = std::filesystem;

// vault_path() is one fixed place shared by the tests here, so it is cleared before each test, in
// case an earlier run was cut short, and again afterwards.
class BesideExecutable : public testing::Test {
  protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() {
        std::error_code ec;
        // remove_all also takes away a directory, and removes a link without touching its target.
        // With the error_code overload nothing is thrown, and a missing path is no error.
        fs::remove_all(vault_path(), ec);
    }
};

TEST_F(BesideExecutable, VaultPathIsBesideTheExecutableWhateverTheWorkingDirectory) {
    const fs::path expected = fs::read_symlink("/proc/self/exe").parent_path() / "vault.bin";
    test::TempDir elsewhere;
    const fs::path cwd = fs::current_path();
    fs::current_path(elsewhere.path());
    const fs::path found = vault_path();
    // Restored before the expectations and before the temporary directory is removed, so the
    // process is never left in a directory that is gone.
    fs::current_path(cwd);
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(found.is_absolute());
}

TEST_F(BesideExecutable, VaultExistsFollowsLinksAndAcceptsAnyKind) {
    const fs::path vault = vault_path();
    test::TempDir dir;
    test::write_file(dir / "real.bin", Bytes(5, 0));
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool present;
    };
    const Case cases[] = {
        {"missing", [] {}, false},
        {"regular file", [&] { test::write_file(vault, Bytes(3, 0)); }, true},
        {"directory", [&] { fs::create_directory(vault); }, true},
        {"link to a file", [&] { fs::create_symlink(dir / "real.bin", vault); }, true},
        {"dangling link", [&] { fs::create_symlink(dir / "nowhere.bin", vault); }, false},
    };
    for (const Case& c : cases) {
        // The cases share one path, and creating a directory or link fails if the previous entry
        // is still there.
        clear();
        c.arrange();
        EXPECT_EQ(vault_exists(), c.present) << c.name;
    }
}

TEST_F(BesideExecutable, RequestsMapEveryOutcomeToAStatus) {
    EXPECT_EQ(std::get<OpenFailed>(open_request("code")).error, OpenError::NotFound);

    test::write_file(vault_path(), Bytes(HEADER_LEN, 0));
    EXPECT_EQ(std::get<OpenFailed>(open_request("code")).error, OpenError::Damaged);

    // Creating replaces the damaged file from the step above, and the next line creates again over
    // a working safe.
    ASSERT_TRUE(std::holds_alternative<Created>(create_request("code")));
    EXPECT_EQ(std::get<Created>(create_request("code")).bytes, test::CREATED_VAULT_SIZE);
    EXPECT_EQ(fs::file_size(vault_path()), test::CREATED_VAULT_SIZE);
    Status opened = open_request("code");
    ASSERT_TRUE(std::holds_alternative<Opened>(opened));
    EXPECT_EQ(std::get<Opened>(opened).text, WORKING_CONFIG);
    // Opening with an empty code is Refused, whereas creating with one asks for a new code.
    EXPECT_TRUE(std::holds_alternative<Refused>(open_request("")));
    // The trailing blank counts: codes are not trimmed before use.
    EXPECT_TRUE(std::holds_alternative<Refused>(open_request("code ")));

    clear();
    // A directory in the place of the vault can be neither replaced nor read, so creating fails
    // and opening reports NotFound.
    fs::create_directory(vault_path());
    EXPECT_TRUE(std::holds_alternative<CreateFailed>(create_request("code")));
    EXPECT_EQ(std::get<OpenFailed>(open_request("code")).error, OpenError::NotFound);
}

// An empty new code changes nothing: neither the bytes nor the modification time.
TEST_F(BesideExecutable, EmptyNewCodeNeedsACodeAndLeavesTheSafeAlone) {
    ASSERT_TRUE(std::holds_alternative<Created>(create_request("kept")));
    const Bytes before = test::read_file(vault_path()).value();
    const timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};  // 2001
    // Moves the modification time far into the past, so that even a rewrite with identical bytes
    // would show as a newer time.
    ASSERT_EQ(::utimensat(AT_FDCWD, vault_path().c_str(), old_times, 0), 0);

    EXPECT_TRUE(std::holds_alternative<NeedNewCode>(create_request("")));

    struct stat st {};
    ASSERT_EQ(::stat(vault_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(test::read_file(vault_path()), before);
    EXPECT_TRUE(std::holds_alternative<Opened>(open_request("kept")));

    // The same request with no safe present must not create one either.
    clear();
    EXPECT_TRUE(std::holds_alternative<NeedNewCode>(create_request("")));
    EXPECT_FALSE(fs::exists(vault_path())) << "no safe created for an empty code";
}

// A code of blanks is not empty.
TEST_F(BesideExecutable, BlanksAreACode) {
    // Three blanks create a safe that the same three blanks open, while the empty code is still
    // refused.
    EXPECT_EQ(std::get<Created>(create_request("   ")).bytes, test::CREATED_VAULT_SIZE);
    EXPECT_TRUE(std::holds_alternative<Opened>(open_request("   ")));
    EXPECT_TRUE(std::holds_alternative<Refused>(open_request("")));
}

}  // namespace
}  // namespace orva
