// open_safe_at against every kind of file it may find: the size rule and the
// kinds of path. One table; a new case is one more row.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <vector>

#include "test_support.hpp"

namespace orva {
namespace {

namespace fs = std::filesystem;

// Both the code that sealed_vault seals under and the one the tests open with, so the outcome of a
// table row depends on the file alone.
constexpr std::string_view CODE = "table code";

// Salt and nonce are fixed, so the same plaintext gives the same vault bytes on each run.
Bytes sealed_vault(std::string_view plaintext) {
    Salt salt{};
    salt.fill(0x21);
    Nonce nonce{};
    nonce.fill(0x42);
    return test::seal_vault(CODE, salt, nonce, test::as_bytes(plaintext));
}

// Writes `bytes` as the vault.
std::function<void(const fs::path&)> file(std::function<Bytes()> bytes) {
    // The bytes are made when the case is arranged, not when the table is built, so no row runs a
    // key derivation during static initialisation. The callable is captured by value because the
    // parameter is gone by the time the lambda runs.
    return [bytes](const fs::path& vault) { test::write_file(vault, bytes()); };
}

std::function<void(const fs::path&)> zeros(std::size_t n) {
    return file([n] { return Bytes(n, 0); });
}

std::function<void(const fs::path&)> link_to(fs::path target) {
    // The target is stored in the link as given. A relative one is resolved from the directory of
    // the link, so "vault.bin" makes the link point at itself and "nowhere.bin" leaves it
    // dangling.
    return [target](const fs::path& vault) { fs::create_symlink(target, vault); };
}

std::string describe(const OpenResult& result) {
    if (const auto* text = std::get_if<SecretText>(&result)) {
        // Keeps a failure message readable: a 300-byte text prints as "text of 300 bytes", while
        // the 92 bytes of WORKING_CONFIG are shown in full.
        return text->size() > 120 ? "text of " + std::to_string(text->size()) + " bytes"
                                  : "text \"" + std::string(text->view()) + "\"";
    }
    switch (std::get<OpenError>(result)) {
        case OpenError::KeyDidNotFit:
            return "KeyDidNotFit";
        case OpenError::NotFound:
            return "NotFound";
        case OpenError::Damaged:
            return "Damaged";
    }
    // Reached only by a value outside the cases above. The switch has no default, so a compiler
    // can still warn when a new OpenError is not handled.
    return "?";
}

struct OpenCase {
    std::string name;
    // Receives the path vault.bin inside a fresh directory. It may put other files beside it, or
    // leave the path missing.
    std::function<void(const fs::path& vault)> arrange;
    // Holds either the expected text or an error. An empty string therefore means a successful
    // open of an empty plaintext, not a failure.
    OpenResult expected;
};

// The ciphertext is as long as the plaintext, so with header and tag this text fills a vault of
// exactly MAX_VAULT_BYTES. CASES reads it during static initialisation, so it must stay defined
// above the table.
const std::string LARGEST_TEXT(MAX_VAULT_BYTES - HEADER_LEN - TAG_LEN, 'x');

// Bytes that are not all alike, so that no length looks like a sealed nothing.
std::function<void(const fs::path&)> noise(std::size_t n) {
    return file([n] {
        Bytes bytes(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Wraps modulo 256: the bytes run 19, 92, 165, 238, 55 and so on. As 73 is odd, no
            // value repeats within the first 256 bytes.
            bytes[i] = static_cast<std::uint8_t>(i * 73 + 19);
        }
        return bytes;
    });
}

// Up to 28 bytes there is no sealed part, so the file is Damaged. From 29 to 43 bytes there is
// one, but it is shorter than the 16-byte tag and gives KeyDidNotFit. 44 bytes is the first length
// that can open. Above MAX_VAULT_BYTES a file is Damaged again, even if its tag would verify.
const OpenCase CASES[] = {
    // The size rule.
    {"empty file", zeros(0), OpenError::Damaged},
    {"28 bytes: salt and nonce only", zeros(28), OpenError::Damaged},
    {"29 bytes: sealed part shorter than a tag", zeros(29), OpenError::KeyDidNotFit},
    {"43 bytes", zeros(43), OpenError::KeyDidNotFit},
    {"44 bytes: a valid tag over nothing", file([] { return sealed_vault(""); }), std::string()},
    {"zeros, as long as a created safe", zeros(test::CREATED_VAULT_SIZE), OpenError::KeyDidNotFit},
    {"a real safe", file([] { return sealed_vault(WORKING_CONFIG); }), std::string(WORKING_CONFIG)},
    {"longer than a safe written here", file([] { return sealed_vault(std::string(300, 'L')); }),
     std::string(300, 'L')},
    {"largest size accepted", file([] { return sealed_vault(LARGEST_TEXT); }), LARGEST_TEXT},
    {"one byte over the largest size", file([] { return sealed_vault(LARGEST_TEXT + "x"); }),
     OpenError::Damaged},
    {"plaintext that is not UTF-8", file([] { return sealed_vault("ok\xFF\xC3"); }),
     std::string("ok\xEF\xBF\xBD\xEF\xBF\xBD")},
    {"137 bytes: one byte longer than a safe written here",
     file([] { return sealed_vault(std::string(WORKING_CONFIG) + "!"); }),
     std::string(WORKING_CONFIG) + "!"},
    {"137 bytes of noise", noise(137), OpenError::KeyDidNotFit},
    {"plaintext with overlongs, surrogates and a truncated end", file([] {
         // Each byte of an overlong form, a surrogate or a value above U+10FFFF becomes its own
         // U+FFFD, which gives 2, 3, 3 and 4 of them here. The last three bytes are a correct but
         // unfinished start of a sequence and become a single one.
         return sealed_vault("\xC0\xAF=\xE0\x80\xAF=\xED\xA0\x80=\xF4\x90\x80\x80=\xF0\x9F\x94");
     }),
     std::string("\xEF\xBF\xBD\xEF\xBF\xBD=\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD=\xEF\xBF\xBD"
                 "\xEF\xBF\xBD\xEF\xBF\xBD=\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD="
                 "\xEF\xBF\xBD")},
    {"plaintext of stray continuation bytes and a NUL",
     file([] { return sealed_vault(std::string("\x80\xBF\0a", 4)); }),
     std::string("\xEF\xBF\xBD\xEF\xBF\xBD\0a", 8)},
    {"plaintext holding format directives", file([] { return sealed_vault("%s%n%x%p"); }),
     std::string("%s%n%x%p")},
    // Kinds of path.
    {"missing", [](const fs::path&) {}, OpenError::NotFound},
    {"directory", [](const fs::path& vault) { fs::create_directory(vault); }, OpenError::NotFound},
    {"FIFO without a writer", [](const fs::path& vault) { ::mkfifo(vault.c_str(), 0600); },
     OpenError::NotFound},
    {"character device", link_to("/dev/null"), OpenError::NotFound},
    {"dangling link", link_to("nowhere.bin"), OpenError::NotFound},
    {"link loop",
     [](const fs::path& vault) {
         // Two relative links that name each other: vault.bin leads to loop.bin and back again, so
         // the path never resolves to a file.
         fs::create_symlink("loop.bin", vault);
         fs::create_symlink("vault.bin", vault.parent_path() / "loop.bin");
     },
     OpenError::NotFound},
    {"link to itself", link_to("vault.bin"), OpenError::NotFound},
    {"link to a file whose size reads as 0 but is not empty", link_to("/proc/self/status"),
     OpenError::KeyDidNotFit},
    {"link to a directory", link_to("/"), OpenError::NotFound},
    {"link to a real safe",
     [](const fs::path& vault) {
         test::write_file(vault.parent_path() / "real.bin", sealed_vault(WORKING_CONFIG));
         fs::create_symlink("real.bin", vault);
     },
     std::string(WORKING_CONFIG)},
};

// The table, and every length from nothing to one byte past a sealed nothing.
std::vector<OpenCase> all_cases() {
    std::vector<OpenCase> cases(std::begin(CASES), std::end(CASES));
    // Lengths 0 to 28 must be Damaged and 29 to 45 KeyDidNotFit. At 44 and 45 bytes there is room
    // for a tag, but noise does not verify.
    for (std::size_t n = 0; n <= 45; ++n) {
        cases.push_back({std::to_string(n) + " bytes of noise", noise(n),
                         n <= HEADER_LEN ? OpenError::Damaged : OpenError::KeyDidNotFit});
    }
    return cases;
}

// Each case ends in its outcome promptly (a hang fails the test through the
// deadline), wipes the key, and leaves the directory exactly as it was.
TEST(OpenSafe, OutcomeForEveryKindOfFile) {
    for (const OpenCase& c : all_cases()) {
        // A new directory for each case, so links and extra files from one row cannot affect the
        // next.
        test::TempDir dir;
        const fs::path vault = dir / "vault.bin";
        c.arrange(vault);
        // Taken after arrange, so that only changes made by the open itself count.
        const auto before = test::entries_of(dir.path());
        Key key;
        // A nonzero fill makes the wipe visible even for outcomes such as NotFound, where no key
        // needs to be derived at all.
        key.fill(0xAA);
        const auto start = std::chrono::steady_clock::now();
        // The lambda limits the deadline to the open: it ends before the checks below run.
        const OpenResult result = [&] {
            test::Deadline deadline(c.name.c_str(), 20);
            return open_safe_at(vault, CODE, key);
        }();
        const auto took = std::chrono::steady_clock::now() - start;
        // Compared inside EXPECT_TRUE so that a failure prints through describe and does not dump
        // the largest text.
        EXPECT_TRUE(result == c.expected)
            << c.name << ": got " << describe(result) << ", expected " << describe(c.expected);
        EXPECT_TRUE(test::all_zero(key)) << c.name << ": key not wiped";
        // Stricter than the deadline: it also catches an open that stalls for a while and then
        // finishes.
        EXPECT_LT(took, std::chrono::seconds(2)) << c.name;
        EXPECT_EQ(test::entries_of(dir.path()), before) << c.name << ": something was written";
    }
}

// As root every file is readable, so the open runs in a child that has given
// up root for "nobody"; the file and its directory still belong to root.
TEST(OpenSafe, UnreadableFileIsNotFound) {
    test::TempDir dir;
    const fs::path vault = dir / "vault.bin";
    test::write_file(vault, sealed_vault(WORKING_CONFIG));
    fs::permissions(vault, fs::perms::none);
    // Others may pass through the directory but not list it. Without this the child would be
    // stopped at the directory and the mode of the file would not be tested.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_exec);
    const bool as_root = ::geteuid() == 0;
    // Giving up root cannot be undone, so it happens in a child, and the parent keeps the rights
    // it needs to remove the directory.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group has to change first: after setuid the process no longer has the right to call
        // setgid. Status 2 tells the parent that root could not be given up.
        if (as_root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(2);
        }
        Key key;
        key.fill(0xAA);
        // The result travels in the exit status, since a failed expectation in the child would not
        // reach the parent. _exit skips destructors, so the child does not remove the directory
        // that the parent still owns.
        const bool not_found = open_safe_at(vault, CODE, key) == OpenResult(OpenError::NotFound);
        ::_exit(not_found && test::all_zero(key) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    // Checked before the expectation below, which would report status 2 as a failure.
    if (WEXITSTATUS(status) == 2) {
        GTEST_SKIP() << "cannot give up root here, so every file is readable";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "an unreadable file did not give NotFound with the key wiped";
}

// Opening a FIFO or a device can itself do something (let a blocked writer go,
// rewind a tape), so the kind is checked before anything is opened: inotify
// sees no open of the FIFO at all.
TEST(OpenSafe, FifoIsNotFoundWithoutBeingOpened) {
    test::TempDir dir;
    const fs::path vault = dir / "vault.bin";
    ASSERT_EQ(::mkfifo(vault.c_str(), 0600), 0);
    // Nonblocking, because the passing outcome is an empty queue, on which a plain read would wait
    // forever.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, vault.c_str(), IN_OPEN), 0);
    Key key{};
    EXPECT_EQ(open_safe_at(vault, CODE, key), OpenResult(OpenError::NotFound));
    // The kernel writes inotify_event records into this buffer, hence the alignment.
    alignas(inotify_event) char events[4096];
    // Together with EAGAIN this means that no event was queued. Any other errno would mean that
    // the read itself failed and proved nothing.
    EXPECT_EQ(::read(watch, events, sizeof events), -1) << "the FIFO was opened";
    EXPECT_EQ(errno, EAGAIN);
    ::close(watch);
}

TEST(OpenSafe, ReadsButNeverWrites) {
    test::TempDir dir;
    const fs::path vault = dir / "vault.bin";
    const Bytes bytes = sealed_vault(WORKING_CONFIG);
    test::write_file(vault, bytes);
    for (std::string_view code : {CODE, std::string_view("wrong")}) {
        Key key{};
        // Both sides are true for CODE and false for "wrong", so one line covers a successful and
        // a refused open.
        EXPECT_EQ(std::holds_alternative<SecretText>(open_safe_at(vault, code, key)), code == CODE);
        EXPECT_EQ(test::read_file(vault), bytes);
    }
    // vault.bin is the only entry, so no temporary or lock file was left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// The same rule without the derivation, as the fuzz target and benchmark use it.
TEST(OpenBytesWithKey, SizeRuleHoldsWithoutTheFile) {
    Key key{};
    for (std::size_t n : {std::size_t{0}, HEADER_LEN}) {
        EXPECT_EQ(open_bytes_with_key(Bytes(n, 0), key), OpenResult(OpenError::Damaged)) << n;
    }
    EXPECT_EQ(open_bytes_with_key(Bytes(MAX_VAULT_BYTES + 1, 0), key),
              OpenResult(OpenError::Damaged));
    // One byte past the header satisfies the size rule, and the open then fails because a single
    // byte cannot hold a tag.
    EXPECT_EQ(open_bytes_with_key(Bytes(HEADER_LEN + 1, 0), key),
              OpenResult(OpenError::KeyDidNotFit));
}

}  // namespace
}  // namespace orva
