// The code and the key stay secret: creating and opening print nothing, the
// vault file holds neither, and the caller's key buffer is zeros after every
// operation, whatever its outcome.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <variant>

#include "app/requests.hpp"
#include "files.hpp"
#include "safe/operations.hpp"
#include "temp_dir.hpp"
#include "vaults.hpp"

namespace {

using orva::Bytes;
using orva::Key;
using orva::OpenError;

constexpr std::string_view secret_code = "correct horse, Київ 2024 — staple";
constexpr Key all_zeros{};

template <typename Haystack, typename Needle>
bool contains(const Haystack& haystack, const Needle& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                       [](auto a, auto b) {
                           // Both sides go through unsigned char because the code is made of char
                           // and the file of std::uint8_t: where char is signed, the Cyrillic byte
                           // 0xD0 is -48 in one and 208 in the other, and a code present in the
                           // file would go unfound.
                           return static_cast<unsigned char>(a) == static_cast<unsigned char>(b);
                       }) != haystack.end();
}

struct Captured {
    std::string printed;  // standard output and standard error together
    // Stays -1 when the pipe cannot be made, and is set to -1 when a signal ends the child, so a
    // test that expects 0 fails in both cases.
    int exit_status = -1;
};

// Runs `body` in a child whose standard output and error go into a pipe.
Captured run_captured(const std::function<int()>& body) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_fds[1], STDOUT_FILENO);
        dup2(pipe_fds[1], STDERR_FILENO);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        const int status = body();
        // _exit does not flush stdio, so text the body printed could still sit in a buffer and be
        // lost, and the test would pass without having seen it.
        std::fflush(nullptr);
        _exit(status);
    }
    // read reports the end of the pipe only once every write end is closed; with this one left
    // open the loop below would never finish.
    close(pipe_fds[1]);
    Captured out;
    char buffer[4096];
    // Draining comes before waitpid: a child that printed more than the pipe can hold would block
    // in its write while the parent waited for it to exit.
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
        out.printed.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    out.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

class Secrets : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(orva::crypto_init()); }
    orva::test::TempDir dir_;
};

TEST_F(Secrets, CreateAndOpenPrintNothing) {
    // Wrong outcomes are counted, not asserted, since a gtest failure recorded in the child never
    // reaches the parent; the count, at most 5, comes back as the exit status.
    const Captured run = run_captured([&] {
        Key key{};
        int failures = 0;
        // An empty optional differs from any size, so a create that fails counts as one failure
        // too.
        failures +=
            orva::create_safe_at(dir_.vault(), secret_code, key) != orva::test::CREATED_VAULT_SIZE;
        failures += orva::open_safe_at(dir_.vault(), secret_code, key).index() != 0;
        failures += orva::open_safe_at(dir_.vault(), "wrong", key).index() != 1;
        failures += orva::open_safe_at(dir_.path() / "missing", secret_code, key).index() != 1;
        failures +=
            orva::create_safe_at(dir_.path() / "no" / "vault.bin", secret_code, key).has_value();
        return failures;
    });
    EXPECT_EQ(run.exit_status, 0) << "an operation did not give the expected outcome";
    EXPECT_EQ(run.printed, "");
    EXPECT_FALSE(contains(run.printed, secret_code));
}

// The requests the window makes, on the vault.bin beside this executable.
TEST_F(Secrets, RequestsPrintNothingAndWriteNoCode) {
    const std::filesystem::path vault = orva::vault_path();
    // A vault left by an earlier run would keep the first open_request below from giving
    // OpenFailed.
    std::filesystem::remove(vault);
    const std::string code(secret_code);
    const Captured run = run_captured([&] {
        int failures = 0;
        failures += !std::holds_alternative<orva::OpenFailed>(orva::open_request(code));
        failures += !std::holds_alternative<orva::Created>(orva::create_request(code));
        failures += !std::holds_alternative<orva::Opened>(orva::open_request(code));
        failures += !std::holds_alternative<orva::Refused>(orva::open_request(code + " "));
        return failures;
    });
    EXPECT_EQ(run.exit_status, 0) << "a request did not give the expected status";
    EXPECT_EQ(run.printed, "");
    // An unreadable file becomes empty bytes, which fail the size check; the search for the code
    // alone would pass on them.
    const Bytes file = orva::test::read_file(vault).value_or(Bytes{});
    EXPECT_EQ(file.size(), orva::test::CREATED_VAULT_SIZE);
    EXPECT_FALSE(contains(file, secret_code));
    std::filesystem::remove(vault);
}

TEST_F(Secrets, VaultHoldsNeitherCodeNorKeyNorPlaintext) {
    Key key{};
    ASSERT_EQ(orva::create_safe_at(dir_.vault(), secret_code, key), orva::test::CREATED_VAULT_SIZE);
    const Bytes file = orva::test::read_file(dir_.vault()).value_or(Bytes{});
    ASSERT_EQ(file.size(), orva::test::CREATED_VAULT_SIZE);
    EXPECT_TRUE(dir_.others().empty());

    // The create above is expected to leave only zeros in key, so the key is derived again from
    // the code and the salt, which is the first 16 bytes of the file.
    Key derived{};
    orva::derive_key(secret_code, std::span<const std::uint8_t, orva::SALT_LEN>(file.data(), 16),
                     derived);
    EXPECT_FALSE(contains(file, secret_code));
    EXPECT_FALSE(contains(file, std::span(derived).first(16)));
    EXPECT_FALSE(contains(file, std::span(derived).last(16)));
    EXPECT_FALSE(contains(file, std::string_view("OPCONFIG")));
    // The file really is sealed under that key.
    const auto text = orva::open_bytes_with_key(file, derived);
    ASSERT_TRUE(std::holds_alternative<orva::SecretText>(text));
    EXPECT_EQ(std::get<orva::SecretText>(text), orva::WORKING_CONFIG);
}

// Every path out of open and create, with the key buffer filled beforehand so
// that a path which forgets to wipe it shows.
TEST_F(Secrets, KeyBufferIsZerosAfterEveryOperation) {
    Key key{};
    ASSERT_EQ(orva::create_safe_at(dir_.vault(), secret_code, key), orva::test::CREATED_VAULT_SIZE);
    // The two lengths sit on either side of a limit: the cases below expect Damaged at 28 bytes
    // and KeyDidNotFit at 29.
    orva::test::write_file(dir_.path() / "short28", Bytes(28, 0x11));
    orva::test::write_file(dir_.path() / "short29", Bytes(29, 0x11));
    std::filesystem::create_directory(dir_.path() / "a_directory");

    struct Case {
        const char* name;
        std::function<bool(Key&)> run;  // true when the outcome is the expected one
    };
    // The returned function runs after open_gives has returned, so it copies file, code and want;
    // references to these parameters would dangle.
    const auto open_gives = [&](const char* file, std::string_view code, orva::OpenResult want) {
        return
            [=, this](Key& k) { return orva::open_safe_at(dir_.path() / file, code, k) == want; };
    };
    // The order matters: the create case seals vault.bin again under another code, so the open
    // with secret_code has to run before it.
    const Case cases[] = {
        {"open, right code",
         open_gives("vault.bin", secret_code, std::string(orva::WORKING_CONFIG))},
        {"open, wrong code", open_gives("vault.bin", "", OpenError::KeyDidNotFit)},
        {"open, missing file", open_gives("missing", secret_code, OpenError::NotFound)},
        {"open, directory", open_gives("a_directory", secret_code, OpenError::NotFound)},
        {"open, 28 bytes", open_gives("short28", secret_code, OpenError::Damaged)},
        {"open, 29 bytes", open_gives("short29", secret_code, OpenError::KeyDidNotFit)},
        {"create",
         [&](Key& k) {
             return orva::create_safe_at(dir_.vault(), "new", k) == orva::test::CREATED_VAULT_SIZE;
         }},
        {"create, missing folder",
         [&](Key& k) { return !orva::create_safe_at(dir_.path() / "no" / "v", "new", k); }},
        // Fails at the rename, once the temporary file is written.
        {"create, over a directory",
         [&](Key& k) { return !orva::create_safe_at(dir_.path() / "a_directory", "new", k); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Refilled for each case, because the one before should have left zeros, and those would
        // hide a missing wipe.
        key.fill(0xA5);
        EXPECT_TRUE(c.run(key));
        EXPECT_EQ(key, all_zeros);
    }
}

}  // namespace
