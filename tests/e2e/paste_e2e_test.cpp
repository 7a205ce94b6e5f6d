// A paste that never completes does not take the window with it: after
// Ctrl+V with an owner that never answers, or one that dies in the middle of
// sending its text in pieces, the window pastes nothing, gives up within the
// time limit and goes on with the keys typed meanwhile; many presses against
// a silent owner cost one wait. A program planted under the helper's name
// beside the window never runs. And the largest
// paste a test can send, a mebi-character, leaves no copy once erased (read
// from outside, which needs root, as in CI).
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "files.hpp"
#include "memory_scan.hpp"
#include "paste/protocol.hpp"
#include "safe/operations.hpp"
#include "session.hpp"
#include "vaults.hpp"
#include "window_view.hpp"

namespace orva::e2e {
namespace {

TEST(UnfinishedPaste, PastesNothingAndTheWindowGoesOnWithinTheTimeLimit) {
    const std::vector<std::vector<std::string>> owners = {
        {"silent"}, {"pieces_then_exit", "pasted-in-part", "4"}};
    for (const auto& owner : owners) {
        SCOPED_TRACE(owner[0]);
        Session s;
        test::write_file(s.vault(), test::seal_vault("ab12", test::as_bytes(WORKING_CONFIG)));
        const std::filesystem::path ready = s.work_dir() / "owner.stdout";
        std::vector<std::string> argv = {SCRIPTED_SELECTION_OWNER};
        argv.insert(argv.end(), owner.begin(), owner.end());
        Child holder({.argv = argv, .env = s.x().environment(), .stdout_file = ready});
        ASSERT_TRUE(wait_until(
            [&] { return test::read_text(ready).find("ready") != std::string::npos; }, 5s));

        // The window starts with the caret in the access-code field.
        const auto start = Clock::now();
        s.press("ctrl+v");
        // Typed while the paste waits; any part of a paste would join the code.
        s.type("ab12");
        s.press("Return");
        const bool opened = s.wait_for([&](const Image& img) {
                                 return read_view(img, s.scale()).shows_opened();
                             }).second;
        EXPECT_TRUE(opened) << "the code typed after the paste did not open the safe";
        EXPECT_LT(Clock::now() - start, paste::TIME_LIMIT + 3s);
    }
}

// Ctrl+V pressed 20 times within 2 s against an owner that never answers,
// the code already typed: the first paste waits its 2 s, the presses that
// came meanwhile cost no wait of their own, so the Enter pressed after them
// opens the safe within 5 s of the last press (one wait per press would take
// 40 s), and the window answers a click. A good paste works after it. (A
// click during the wait would move the caret out of the field, which stops
// the presses pasting anyway: it comes after the Enter.)
TEST(UnfinishedPaste, PressesQueuedDuringOneCostNoWaitOfTheirOwn) {
    Session s;
    test::write_file(s.vault(), test::seal_vault("ab12", test::as_bytes(WORKING_CONFIG)));
    const std::filesystem::path ready = s.work_dir() / "silent.stdout";
    auto silent = std::make_unique<Child>(Child::Spec{.argv = {SCRIPTED_SELECTION_OWNER, "silent"},
                                                      .env = s.x().environment(),
                                                      .stdout_file = ready});
    ASSERT_TRUE(
        wait_until([&] { return test::read_text(ready).find("ready") != std::string::npos; }, 5s));
    type_access_code(s, "ab12");

    std::vector<std::string> presses = {"key", "--delay", "40"};
    presses.insert(presses.end(), 20, "ctrl+v");
    const auto first = Clock::now();
    s.x().xdotool(presses);
    const auto last = Clock::now();
    ASSERT_LT(last - first, 2s) << "xdotool was too slow to test this";
    s.press("Return");
    EXPECT_TRUE(s.wait_for([&](const Image& img) {
                     return read_view(img, s.scale()).shows_opened();
                 }).second)
        << "the Enter after the presses did not open the safe";
    EXPECT_LT(Clock::now() - last, 5s) << "the queued presses each waited for the owner";
    switch_language(s, true);  // throws unless the click shows

    // Erased and refused, then the code pasted from a good owner opens.
    silent.reset();
    const std::filesystem::path owned = s.work_dir() / "good.stdout";
    Child good({.argv = {SCRIPTED_SELECTION_OWNER, "whole", "ab12"},
                .env = s.x().environment(),
                .stdout_file = owned});
    ASSERT_TRUE(
        wait_until([&] { return test::read_text(owned).find("ready") != std::string::npos; }, 5s));
    type_access_code(s, "");
    s.press("ctrl+a");
    s.press("BackSpace");
    s.press("Return");
    ASSERT_TRUE(s.wait_for([&](const Image& img) {
                     return read_view(img, s.scale()).shows_refused();
                 }).second);
    type_access_code(s, "");
    s.press("ctrl+v");
    s.press("Return");
    EXPECT_TRUE(s.wait_for([&](const Image& img) {
                     return read_view(img, s.scale()).shows_opened();
                 }).second)
        << "the paste after the silent owner did not give the code";
}

// Another user plants a program named orva-paste (the helper's name) beside
// orva in a shared sticky folder. The window runs no file by name: a paste
// reads the clipboard through the program's own image and the planted file
// never runs, whoever runs the window. Placing another user's file needs root;
// without it a file of this user's stands in.
TEST(PlantedHelper, BesideTheProgramInASharedFolderIsNeverRun) {
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* who;
        uid_t runs_as;    // the window's user
        uid_t plants_as;  // the planted file's owner
    } cases[] = {{"root", 0, 65534}, {"a user", 65534, 65533}};
    std::vector<Case> rows;
    if (root) {
        rows.assign(std::begin(cases), std::end(cases));
    } else {
        rows.push_back({"this user", ::geteuid(), ::geteuid()});
    }
    for (const Case& c : rows) {
        SCOPED_TRACE(c.who);
        char name[] = "/tmp/orva-shared-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        const std::filesystem::path shared = name;
        ASSERT_EQ(::chmod(name, 01777), 0);
        std::filesystem::copy_file(built_program(), shared / "orva");
        test::write_file(shared / "vault.bin",
                         test::seal_vault("ab12", test::as_bytes(WORKING_CONFIG)));
        const std::filesystem::path ran = shared / "planted-helper-ran";
        test::write_file(shared / "orva-paste",
                         test::as_bytes("#!/bin/sh\necho \"$(id -u)\" >" + ran.string() + "\n"));
        ASSERT_EQ(::chmod((shared / "orva-paste").c_str(), 0755), 0);
        if (root) {
            ASSERT_EQ(::chown((shared / "orva-paste").c_str(), c.plants_as, c.plants_as), 0);
            ASSERT_EQ(::chown((shared / "vault.bin").c_str(), c.runs_as, c.runs_as), 0);
        }
        Session::Options options{.app_folder = shared};
        // The session's home is this user's: another user gets one of its own,
        // where the GL driver keeps its shader cache (Mesa says on standard
        // error when it cannot).
        char home_name[] = "/tmp/orva-home-XXXXXX";
        ASSERT_NE(::mkdtemp(home_name), nullptr);
        const std::filesystem::path home = home_name;
        if (c.runs_as != ::geteuid()) {
            ASSERT_EQ(::chown(home_name, c.runs_as, c.runs_as), 0);
            options.command = {"setpriv",
                               "--reuid=" + std::to_string(c.runs_as),
                               "--regid=" + std::to_string(c.runs_as),
                               "--clear-groups",
                               "--",
                               "env",
                               "HOME=" + home.string(),
                               (shared / "orva").string()};
        }
        {
            Session s(options);
            const std::filesystem::path owned = shared / "owner.stdout";
            Child owner({.argv = {SCRIPTED_SELECTION_OWNER, "whole", "ab12"},
                         .env = s.x().environment(),
                         .stdout_file = owned});
            ASSERT_TRUE(wait_until(
                [&] { return test::read_text(owned).find("ready") != std::string::npos; }, 5s));
            s.press("ctrl+v");
            s.press("Return");
            EXPECT_TRUE(s.wait_for([&](const Image& img) {
                             return read_view(img, s.scale()).shows_opened();
                         }).second)
                << "the paste did not give the code; stderr: " << s.app_stderr();
            EXPECT_FALSE(std::filesystem::exists(ran))
                << "the planted helper ran as uid " << test::read_text(ran);
            EXPECT_EQ(s.app_stderr(), "");
        }
        std::filesystem::remove_all(shared);
        std::filesystem::remove_all(home);
    }
    if (!root) {
        GTEST_SKIP() << "another user's file and a window of another user need root";
    }
}

// The program's own file no longer executable once the window runs (its mode
// changed under it): the helper cannot be started, which the window says once,
// in one line on standard error, and the window goes on.
TEST(PlantedHelper, AHelperThatCannotBeStartedIsSaidOnce) {
    Session s;
    test::write_file(s.vault(), test::seal_vault("ab12", test::as_bytes(WORKING_CONFIG)));
    ASSERT_EQ(::chmod((s.app_dir() / "orva").c_str(), 0600), 0);
    s.press("ctrl+v");
    s.press("ctrl+v");
    s.type("ab12");
    s.press("Return");
    EXPECT_TRUE(s.wait_for([&](const Image& img) {
                     return read_view(img, s.scale()).shows_opened();
                 }).second)
        << "the window did not go on";
    EXPECT_EQ(s.app_stderr(),
              "orva: paste is unavailable: the program could not start its own file again as "
              "the paste helper (/proc/self/exe)\n");
}

// The pasted text goes to the owner through a file: an argument cannot be
// longer than 128 KiB.
std::unique_ptr<Child> own_from_file(Session& s, const std::filesystem::path& dir,
                                     const std::string& mode, const test::Secret& text,
                                     const char* piece_bytes) {
    const std::filesystem::path file = dir / (mode + ".text");
    const std::filesystem::path ready = dir / (mode + ".stdout");
    test::write_file(file, test::as_bytes(text.view()));
    std::string argument = "@";
    argument += file.string();
    auto owner = std::make_unique<Child>(
        Child::Spec{.argv = {SCRIPTED_SELECTION_OWNER, mode, argument, piece_bytes},
                    .env = s.x().environment(),
                    .stdout_file = ready});
    const bool holds =
        wait_until([&] { return test::read_text(ready).find("ready") != std::string::npos; }, 5s);
    std::filesystem::remove(file);  // read by then
    return holds ? std::move(owner) : nullptr;
}

// A scan for every piece of a mebi-character would take minutes: it looks
// for 16 stretches of 16 characters spread over the text, in both forms, any
// 12 bytes of which count as a copy.
void add_samples(test::MemoryScan& scan, test::SecretArena& arena, const test::Secret& text) {
    constexpr std::size_t SAMPLES = 16;
    constexpr std::size_t CHARS = 16;
    for (const test::SecretForm* form : {&text.utf8_form, &text.utf16_form}) {
        for (std::size_t k = 0; k < SAMPLES; ++k) {
            const std::size_t from = k * (form->chars - CHARS) / (SAMPLES - 1);
            const std::size_t begin = form->starts[from];
            scan.add(test::bytes_form(arena, form->name, form->bytes + begin,
                                      form->starts[from + CHARS] - begin));
        }
    }
}

TEST(LargePaste, OfAMebiCharacterWholeOrInPiecesLeavesNothingOnceErased) {
    Session s;
    if (!test::MemoryScan().run(s.app().pid())) {
        GTEST_SKIP() << "the program's memory can only be read by root: it is not dumpable";
    }
    constexpr std::size_t CHARACTERS = 1 << 20;
    test::SecretArena secrets(96u << 20);  // each text in three forms, with offsets
    test::TempDir dir;  // the window starts with the caret in the access-code field
    for (const char* mode : {"whole", "pieces"}) {
        const std::string name = std::string("the paste ") + mode;
        const test::Secret pasted = test::draw_secret(
            secrets, name, U"abcdefghkmnpqrstuvwxyz23456789абвгдежзиклмнопрстуфхцчшщюя",
            CHARACTERS);
        ASSERT_GT(pasted.utf8_size, 0u) << "the arena is too small";
        test::MemoryScan scan;
        add_samples(scan, secrets, pasted);
        const std::unique_ptr<Child> owner = own_from_file(s, dir.path(), mode, pasted, "65536");
        ASSERT_NE(owner, nullptr) << "no program holds the selection";

        s.press("ctrl+v");
        std::optional<std::set<std::string>> found;
        EXPECT_TRUE(wait_until(
            [&] { return (found = scan.run(s.app().pid())) && found->size() == 2; }, 30s, 100ms))
            << name << " never reached the field; found "
            << (found ? std::to_string(found->size()) : "no memory") << " forms; "
            << s.app_stderr();
        // Erased, the field still being edited: the next paste goes into it.
        s.press("ctrl+a");
        s.press("BackSpace");
        s.wait_for([](const Image&) { return false; }, 500ms);  // a few frames
        found = scan.run(s.app().pid());
        ASSERT_TRUE(found);
        EXPECT_EQ(*found, std::set<std::string>{}) << "after " << name << " was erased";
    }
}

}  // namespace
}  // namespace orva::e2e
