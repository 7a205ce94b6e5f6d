// The secrets on the real window, read from outside: once a code is gone from
// its field, whether typed or pasted from another program's selection, no
// copy of it (any 12 characters of it, in UTF-8 or UTF-16) is left in the
// program's memory; and an emoji typed into the field is dropped. Reading
// the memory of the program, which makes itself non-dumpable, needs root (as
// in CI); elsewhere the test says so and skips.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files.hpp"
#include "pixels.hpp"
#include "safe/operations.hpp"
#include "session.hpp"
#include "vaults.hpp"
#include "window_view.hpp"

namespace orva::e2e {
namespace {

constexpr std::size_t PIECE = 12;

std::u32string code_points(const std::string& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? b : b & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        out.push_back(c);
        i += length;
    }
    return out;
}

std::string utf8_of(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string utf16_of(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// A code of `length` letters and digits of both scripts, drawn at random.
std::string random_code(std::mt19937& random, std::size_t length) {
    const std::u32string letters = U"abcdefghkmnpqrstuvwxyz23456789абвгдежзиклмнопрстуфхцчшщюя";
    std::u32string code;
    for (std::size_t i = 0; i < length; ++i) {
        code += letters[random() % letters.size()];
    }
    return utf8_of(code);
}

struct Needle {
    std::string name;
    std::string bytes;
};

// Every piece of PIECE characters of `code`, in UTF-8 and in UTF-16.
void add_pieces(const std::string& name, const std::string& code, std::vector<Needle>& out) {
    const std::u32string points = code_points(code);
    for (std::size_t i = 0; i + PIECE <= points.size(); ++i) {
        const std::u32string_view piece = std::u32string_view(points).substr(i, PIECE);
        out.push_back({name + " (UTF-8)", utf8_of(piece)});
        out.push_back({name + " (UTF-16)", utf16_of(piece)});
    }
}

// The names of the needles found in the readable memory of `pid`; nullopt
// when that memory cannot be read.
std::optional<std::set<std::string>> found_in(int pid, const std::vector<Needle>& needles) {
    const std::string proc = "/proc/" + std::to_string(pid);
    const int mem = ::open((proc + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (mem < 0) {
        return std::nullopt;
    }
    std::set<std::string> found;
    std::ifstream maps(proc + "/maps");
    std::string region;
    std::size_t regions_read = 0;
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, perms;
        fields >> range >> perms;
        const auto dash = range.find('-');
        const unsigned long begin = std::stoul(range.substr(0, dash), nullptr, 16);
        const unsigned long end = std::stoul(range.substr(dash + 1), nullptr, 16);
        if (perms[0] != 'r' || end - begin > (1ul << 30)) {
            continue;
        }
        region.resize(end - begin);
        const ssize_t n = ::pread(mem, region.data(), region.size(), static_cast<off_t>(begin));
        if (n <= 0) {
            continue;
        }
        region.resize(static_cast<std::size_t>(n));
        ++regions_read;
        for (const Needle& needle : needles) {
            if (region.find(needle.bytes) != std::string::npos) {
                found.insert(needle.name);
            }
        }
    }
    ::close(mem);
    if (regions_read == 0) {
        return std::nullopt;
    }
    return found;
}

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
        if (!found_in(s.app().pid(), {})) {
            GTEST_SKIP() << "the program's memory can only be read by root: it is not dumpable";
        }
    }
    void seal(const std::string& code) {
        test::write_file(s.vault(), test::seal_vault(code, test::as_bytes(WORKING_CONFIG)));
    }

    Session s;
    std::mt19937 random{std::random_device{}()};
};

TEST_F(WindowSecrets, NoCopyOfAnErasedCodeOrOfAPasteStaysInTheProgram) {
    const std::string a = random_code(random, 16);
    const std::string b = random_code(random, 16);
    seal(a);
    std::vector<Needle> needles;
    add_pieces("code A", a, needles);
    add_pieces("code B", b, needles);

    // B typed and erased, A typed (the caret starts in the field), Enter: the
    // safe opens.
    s.type(b);
    erase_field(s);
    s.type(a);
    s.press("Return");
    ASSERT_TRUE(opened(s)) << "the code typed did not open the safe";

    // A erased; then pastes from another program's selection, one after the
    // other, each erased before the next. Their lengths put the buffers they
    // pass through (the X connection's, Xlib's, GLFW's, the field's) in
    // different heap size classes, so that a copy left behind is not merely
    // overwritten by chance; the last comes in pieces, which GLFW joins in a
    // buffer it grows. While a paste is in the field it is the only one found.
    struct Paste {
        std::size_t length;
        const char* owner;
        const char* how;
    };
    const Paste pastes[] = {{16, SELECTION_OWNER, "whole"},
                            {27, SELECTION_OWNER, "whole"},
                            {45, SELECTION_OWNER, "whole"},
                            {60, INCR_SELECTION_OWNER, "in pieces"}};
    // Back into the field Enter left: Tab to Open and Shift+Tab back.
    s.press("Tab");
    s.press("shift+Tab");
    erase_field(s);
    test::TempDir owner_dir;
    for (const Paste& paste : pastes) {
        const std::string pasted = random_code(random, paste.length);
        const std::string name = "the paste of " + std::to_string(paste.length) + " " + paste.how;
        add_pieces(name, pasted, needles);
        const std::filesystem::path ready = owner_dir.path() / name;
        Child owner(
            {.argv = {paste.owner, pasted}, .env = s.x().environment(), .stdout_file = ready});
        ASSERT_TRUE(wait_until(
            [&] { return test::read_text(ready).find("ready") != std::string::npos; }, 5s))
            << "no program holds the selection";
        s.press("ctrl+v");
        const std::optional<std::set<std::string>> found = found_in(s.app().pid(), needles);
        ASSERT_TRUE(found);
        EXPECT_EQ(*found, (std::set<std::string>{name + " (UTF-8)", name + " (UTF-16)"}))
            << "while " << name << " is in the field";
        erase_field(s);
    }

    // The last paste erased and the field left: nothing.
    s.press("Escape");
    s.wait_for([](const Image&) { return false; }, 300ms);  // a few frames
    const std::optional<std::set<std::string>> found = found_in(s.app().pid(), needles);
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
