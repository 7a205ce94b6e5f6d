// A create killed at any moment leaves either the previous safe or the new one,
// whole: a child process replaces vault.bin in a loop with alternating codes
// and is killed with SIGKILL at random moments, hundreds of times.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <variant>

#include "files.hpp"
#include "safe/operations.hpp"
#include "safe/vault_writer.hpp"
#include "temp_dir.hpp"
#include "vaults.hpp"

namespace {

using orva::Bytes;
using orva::Key;

constexpr std::string_view code_a = "first code A";
constexpr std::string_view code_b = "другий код B";

using orva::test::opens_with;

Bytes read_all(const std::filesystem::path& path) {
    return orva::test::read_file(path).value_or(Bytes{});
}

// Starts a child that runs `step(n)` for n = 0, 1, 2, ... until it is killed,
// and returns once the child is running, so that a kill delay counts from the
// loop's start rather than from a fork that a loaded machine may be slow to
// schedule.
template <typename Step>
pid_t start_loop(Step step) {
    int ready[2];
    if (pipe(ready) != 0) {
        return -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        const char byte = 1;
        (void)!write(ready[1], &byte, 1);
        close(ready[1]);
        for (unsigned n = 0;; ++n) {
            step(n);
        }
    }
    close(ready[1]);
    char byte = 0;
    while (pid > 0 && read(ready[0], &byte, 1) < 0 && errno == EINTR) {
    }
    close(ready[0]);
    return pid;
}

// Kills go on past the planned count until enough of them came after a
// replacement (a loaded machine lets fewer operations finish within a delay),
// within a bound that no healthy run comes near.
constexpr auto kill_deadline = std::chrono::seconds(90);

bool keep_killing(int done, int planned, int replaced, int wanted,
                  std::chrono::steady_clock::time_point start) {
    if (done < planned) {
        return true;
    }
    return replaced < wanted && std::chrono::steady_clock::now() - start < kill_deadline;
}

void kill_and_reap(pid_t pid) {
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

// How long `operation` takes here and now: the slowest of three runs, so that
// the kill delays below scale with a loaded or slow machine.
template <typename Operation>
std::chrono::microseconds duration_of(Operation operation) {
    std::chrono::microseconds slowest{0};
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        operation();
        slowest = std::max(slowest, std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now() - start));
    }
    return slowest;
}

std::mt19937 seeded_generator() {
    const unsigned seed = std::random_device{}();
    std::printf("[ seed     ] %u\n", seed);
    return std::mt19937(seed);
}

class CrashConsistency : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(orva::crypto_init()); }

    // The state after a kill: a regular vault.bin of a created safe's size and at most one
    // leftover temporary file (the one the killed write was filling).
    void expect_whole_vault() {
        ASSERT_TRUE(std::filesystem::is_regular_file(dir_.vault()));
        ASSERT_EQ(std::filesystem::file_size(dir_.vault()), orva::test::CREATED_VAULT_SIZE);
        ASSERT_LE(dir_.others().size(), 1u) << "temporary files accumulate";
    }

    // Runs `step` in a looping child, kills it after `delay` and checks what
    // the kill left: a whole vault.bin, at most one temporary file (counted in
    // `mid_write`).
    template <typename Step>
    void kill_loop_after(Step step, std::chrono::microseconds delay, int& mid_write) {
        const pid_t child = start_loop(step);
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(delay);
        kill_and_reap(child);
        expect_whole_vault();
        mid_write += !dir_.others().empty();
    }

    // After one create that ran to its end, nothing is left beside vault.bin.
    void expect_clean_after_create() {
        Key key{};
        ASSERT_EQ(orva::create_safe_at(dir_.vault(), code_a, key), orva::test::CREATED_VAULT_SIZE);
        EXPECT_TRUE(dir_.others().empty()) << dir_.others().front();
        EXPECT_TRUE(opens_with(dir_.vault(), code_a));
    }

    orva::test::TempDir dir_;
};

TEST_F(CrashConsistency, CreateKilledAtRandomMomentsLeavesAWholeSafe) {
    constexpr int kills = 200;
    Key key{};
    ASSERT_EQ(orva::create_safe_at(dir_.vault(), code_a, key), orva::test::CREATED_VAULT_SIZE);
    // Kills from the start of a create to well past its end (0 to 60 ms with
    // the usual 25 ms create): most fall inside the derivation, some between
    // two creates, a few inside the write.
    const auto create_time =
        duration_of([&] { EXPECT_TRUE(orva::create_safe_at(dir_.vault(), code_a, key)); });
    auto random = seeded_generator();
    std::uniform_int_distribution<long> delay_us(0, create_time.count() * 5 / 2);
    Bytes last = read_all(dir_.vault());
    int replaced = 0;
    int mid_write = 0;  // kills that left a temporary file behind
    const auto start = std::chrono::steady_clock::now();
    int i = 0;
    for (; keep_killing(i, kills, replaced, kills / 5, start); ++i) {
        SCOPED_TRACE("kill " + std::to_string(i + 1));
        kill_loop_after(
            [&](unsigned n) {
                Key child_key{};
                // Killed at any moment: no outcome of it is ever seen.
                static_cast<void>(
                    orva::create_safe_at(dir_.vault(), (n + i) % 2 ? code_b : code_a, child_key));
            },
            std::chrono::microseconds(delay_us(random)), mid_write);
        if (HasFatalFailure()) {
            return;
        }
        const Bytes now = read_all(dir_.vault());
        if (now != last) {
            // The derivations are spent only where the safe was replaced.
            ++replaced;
            ASSERT_TRUE(opens_with(dir_.vault(), code_a) || opens_with(dir_.vault(), code_b));
            last = now;
        }
    }
    std::printf(
        "[ figures  ] %d kills survived (delays 0 to %ld us), %d after the safe had "
        "been replaced, %d inside a write\n",
        i, delay_us.max(), replaced, mid_write);
    // Otherwise the kills all came before any create finished and proved little.
    EXPECT_GE(replaced, kills / 5);
    expect_clean_after_create();
}

// Without the derivation in the loop the kills land inside the write itself:
// the temporary file, its fsync, the rename and the directory fsync.
TEST_F(CrashConsistency, WriteKilledAtRandomMomentsLeavesOneOfTheTwoFiles) {
    constexpr int kills = 400;
    Key key{};
    ASSERT_EQ(orva::create_safe_at(dir_.vault(), code_b, key), orva::test::CREATED_VAULT_SIZE);
    const Bytes sealed_b = read_all(dir_.vault());
    ASSERT_EQ(orva::create_safe_at(dir_.vault(), code_a, key), orva::test::CREATED_VAULT_SIZE);
    const Bytes sealed_a = read_all(dir_.vault());
    // Kills from the start of a write to a few writes later.
    const auto write_time =
        duration_of([&] { EXPECT_TRUE(orva::write_vault_at(dir_.vault(), sealed_a)); });
    auto random = seeded_generator();
    std::uniform_int_distribution<long> delay_us(0, std::max<long>(write_time.count() * 4, 500));

    Bytes last = sealed_a;
    int replaced = 0;
    int mid_write = 0;  // kills that left a temporary file behind
    const auto start = std::chrono::steady_clock::now();
    int i = 0;
    for (; keep_killing(i, kills, replaced, kills / 10, start); ++i) {
        SCOPED_TRACE("kill " + std::to_string(i + 1));
        kill_loop_after(
            [&](unsigned n) {
                // Killed at any moment: no outcome of it is ever seen.
                static_cast<void>(
                    orva::write_vault_at(dir_.vault(), (n + i) % 2 ? sealed_a : sealed_b));
            },
            std::chrono::microseconds(delay_us(random)), mid_write);
        if (HasFatalFailure()) {
            return;
        }
        const Bytes now = read_all(dir_.vault());
        ASSERT_TRUE(now == sealed_a || now == sealed_b);
        replaced += now != last;
        last = now;
    }
    std::printf(
        "[ figures  ] %d kills survived (delays 0 to %ld us), %d after the file had "
        "been replaced, %d inside a write\n",
        i, delay_us.max(), replaced, mid_write);
    EXPECT_GE(replaced, kills / 10);
    EXPECT_TRUE(opens_with(dir_.vault(), last == sealed_a ? code_a : code_b));
    expect_clean_after_create();
}

}  // namespace
