// A paste that never completes does not take the window with it: after
// Ctrl+V with an owner that never answers, or one that dies in the middle of
// sending its text in pieces, the window pastes nothing, gives up within the
// time limit and goes on with the keys typed meanwhile. And the largest
// paste a test can send, a mebi-character, leaves no copy once erased (read
// from outside, which needs root, as in CI).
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
    test::SecretArena secrets(64u << 20);
    test::TempDir dir;  // the window starts with the caret in the access-code field
    for (const char* mode : {"whole", "pieces"}) {
        const std::string name = std::string("the paste ") + mode;
        const test::Secret pasted = test::draw_secret(
            secrets, name, U"abcdefghkmnpqrstuvwxyz23456789абвгдежзиклмнопрстуфхцчшщюя",
            CHARACTERS);
        ASSERT_NE(pasted.utf8, nullptr);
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
