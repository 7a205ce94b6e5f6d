// The secrets on the real window, read from outside: once a code is gone from
// its field, whether typed or pasted from another program's selection, no
// copy of it (any 12 characters of it, in UTF-8 or UTF-16) is left in the
// program's memory; and an emoji typed into the field is dropped. Reading
// the memory of the program, which makes itself non-dumpable, needs root (as
// in CI); elsewhere the test says so and skips.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "files.hpp"
#include "memory_scan.hpp"
#include "pixels.hpp"
#include "safe/operations.hpp"
#include "session.hpp"
#include "vaults.hpp"
#include "window_view.hpp"

namespace orva::e2e {
namespace {

// Letters and digits of both scripts, as the keyboard map of a test types them.
constexpr std::u32string_view CODE_ALPHABET =
    U"abcdefghkmnpqrstuvwxyz23456789абвгдежзиклмнопрстуфхцчшщюя";

bool opened(Session& s) {
    return s.wait_for([&](const Image& img) { return read_view(img, s.scale()).shows_opened(); })
        .second;
}

void erase_field(Session& s) {
    s.press("ctrl+a");
    s.press("BackSpace");
}

class WindowSecrets : public testing::Test {
  protected:
    void SetUp() override {
        if (!test::MemoryScan().run(s.app().pid())) {
            GTEST_SKIP() << "the program's memory can only be read by root: it is not dumpable";
        }
    }
    void seal(const std::string& code) {
        test::write_file(s.vault(), test::seal_vault(code, test::as_bytes(WORKING_CONFIG)));
    }

    // A code of `length` characters drawn at random, in the forms a scan looks for.
    test::Secret draw(const std::string& name, std::size_t length) {
        return test::draw_secret(secrets_, name, CODE_ALPHABET, length);
    }

    Session s;
    test::SecretArena secrets_{1 << 16};
};

TEST_F(WindowSecrets, NoCopyOfAnErasedCodeOrOfAPasteStaysInTheProgram) {
    const test::Secret a = draw("code A", 16);
    const test::Secret b = draw("code B", 16);
    seal(a.utf8);
    test::MemoryScan scan;
    scan.add(a);
    scan.add(b);

    // B typed and erased, A typed (the caret starts in the field), Enter: the
    // safe opens.
    s.type(b.utf8);
    erase_field(s);
    s.type(a.utf8);
    s.press("Return");
    ASSERT_TRUE(opened(s)) << "the code typed did not open the safe";

    // A erased; then pastes from another program's selection, one after the
    // other, each erased before the next. Their lengths put the buffers they
    // pass through (the pipe read, the field's, the toolkit's) in different
    // heap size classes, so that a copy left behind is not merely overwritten
    // by chance; the last comes in pieces of 40 bytes (INCR). While a paste is
    // in the field it is the only one found.
    struct Paste {
        std::size_t length;
        std::vector<std::string> owner;  // the owner's command, the text to follow
        const char* how;
    };
    const Paste pastes[] = {{16, {SELECTION_OWNER}, "whole"},
                            {27, {SELECTION_OWNER}, "whole"},
                            {45, {SELECTION_OWNER}, "whole"},
                            {60, {SCRIPTED_SELECTION_OWNER, "pieces"}, "in pieces"}};
    // Back into the field Enter left: Tab to Open and Shift+Tab back.
    s.press("Tab");
    s.press("shift+Tab");
    erase_field(s);
    test::TempDir owner_dir;
    for (const Paste& paste : pastes) {
        const std::string name = "the paste of " + std::to_string(paste.length) + " " + paste.how;
        const test::Secret pasted = draw(name, paste.length);
        scan.add(pasted);
        const std::filesystem::path ready = owner_dir.path() / name;
        std::vector<std::string> argv = paste.owner;
        argv.push_back(pasted.utf8);
        if (argv.size() == 3) {
            argv.push_back("40");  // bytes a piece
        }
        Child owner({.argv = argv, .env = s.x().environment(), .stdout_file = ready});
        ASSERT_TRUE(wait_until(
            [&] { return test::read_text(ready).find("ready") != std::string::npos; }, 5s))
            << "no program holds the selection";
        s.press("ctrl+v");
        const std::optional<std::set<std::string>> found = scan.run(s.app().pid());
        ASSERT_TRUE(found);
        EXPECT_EQ(*found, (std::set<std::string>{name + " (UTF-8)", name + " (UTF-16)"}))
            << "while " << name << " is in the field";
        erase_field(s);
    }

    // The last paste erased and the field left: nothing.
    s.press("Escape");
    s.wait_for([](const Image&) { return false; }, 300ms);  // a few frames
    const std::optional<std::set<std::string>> found = scan.run(s.app().pid());
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, std::set<std::string>{}) << "after the field was emptied";
}

// Debian's toolkit keeps 16 bits per character: an emoji would become U+FFFD
// and the code another one. The field drops it, so the code typed with an
// emoji among its letters opens the safe sealed under the letters alone.
TEST_F(WindowSecrets, AnEmojiTypedIntoTheFieldIsDropped) {
    seal("ab12");
    s.type(
        "ab\xF0\x9F\x98\x80"
        "12");
    s.press("Return");
    EXPECT_TRUE(opened(s)) << "the emoji reached the code";
}

}  // namespace
}  // namespace orva::e2e
