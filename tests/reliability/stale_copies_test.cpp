// No stale copies: after the real frame cycle has had a code typed, erased and
// replaced, an opened text replaced by a refusal, and a key derived twice,
// nothing of them is left anywhere in the process's readable memory, read
// through /proc/self/maps and /proc/self/mem. A code still in its field is
// found by the same scan, so the scan can fail.
//
// The test's own copies would spoil the scan, so it keeps every secret (the
// codes in UTF-8 and UTF-16, the opened text, the key) in one mapping of its
// own, which the scan leaves out: the codes and the text are drawn at random
// at run time (never literals), the safe is sealed in a child process, which
// hands the key back through a pipe straight into that mapping, and the test
// types the codes from there. Item probing, which copies the texts of labels,
// is off while a secret is on screen.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <variant>

#include "files.hpp"
#include "headless_window.hpp"
#include "memory_scan.hpp"
#include "safe/operations.hpp"
#include "safe/vault_reader.hpp"
#include "safe/vault_writer.hpp"
#include "toolkit/io_input.hpp"
#include "vaults.hpp"

namespace orva {
namespace {

constexpr std::size_t CODE_CHARS = 16;
// Longer than the field's first storage and the toolkit's edit buffer, so
// that every buffer holding it grows; its first part is typed, the rest pasted.
constexpr std::size_t LONG_CODE_CHARS = 80;
constexpr std::size_t TYPED_CHARS = 30;
constexpr std::size_t TEXT_CHARS = 24;

// Letters and digits of both scripts the window speaks (all below U+0800, so
// UTF-8 takes one or two bytes each).
constexpr std::u32string_view CODE_ALPHABET =
    U"abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789"
    U"абвгґдеєжзиіїйклмнопрстуфхцчшщьюяАБВГҐДЕЄЖЗИІЇЙКЛМНОПРСТУФХЦЧШЩЬЮЯ";
// Codes of one byte per character, whose UTF-8 and UTF-16 lengths both stay
// the same when one replaces another of as many characters.
constexpr std::u32string_view LATIN_CODE_ALPHABET = CODE_ALPHABET.substr(0, 57);
constexpr std::u32string_view TEXT_ALPHABET =
    U"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789=;:_-";

using test::Secret;
using Found = std::set<std::string>;

// Runs `make` in a child process, which writes `size` bytes of secrets to the
// descriptor it is given, and receives them straight into `out` (in the
// SecretArena): the secrets are made nowhere else in this process. True when
// all of them came and the child succeeded.
template <class Make>
bool receive_from_child(std::uint8_t* out, std::size_t size, Make make) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) {
        return false;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe_fds[0]);
        ::_exit(make(pipe_fds[1]) ? 0 : 1);
    }
    ::close(pipe_fds[1]);
    std::size_t got = 0;
    for (ssize_t n; got < size && (n = ::read(pipe_fds[0], out + got, size - got)) > 0;) {
        got += static_cast<std::size_t>(n);
    }
    ::close(pipe_fds[0]);
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0 && got == size;
}

// The key `code` gives with `salt`, derived and written to `fd`.
bool send_key(int fd, std::string_view code, std::span<const std::uint8_t, SALT_LEN> salt) {
    Key derived{};
    derive_key(code, salt, derived);
    return ::write(fd, derived.data(), derived.size()) == static_cast<ssize_t>(derived.size());
}

// Seals `text` under `codes[0]` into vault.bin beside this executable, in a
// child process, and receives the keys every one of `codes` gives with that
// salt into `keys` (KEY_LEN bytes each, in the SecretArena).
bool seal_in_child(std::span<const std::string_view> codes, std::string_view text,
                   std::uint8_t* keys) {
    return receive_from_child(keys, KEY_LEN * codes.size(), [&](int fd) {
        Salt salt;
        Nonce nonce;
        random_fill(salt);
        random_fill(nonce);
        bool ok = write_vault(test::seal_vault(codes[0], salt, nonce, test::as_bytes(text)));
        for (std::string_view code : codes) {
            ok = ok && send_key(fd, code, salt);
        }
        return ok;
    });
}

// The key `code` gives with the salt of vault.bin beside this executable,
// derived in a child process and received into `key` (in the SecretArena).
bool key_of_vault_in_child(std::string_view code, std::uint8_t* key) {
    return receive_from_child(key, KEY_LEN, [&](int fd) {
        const ReadResult read = read_vault_at(vault_path());
        const auto* file = std::get_if<SecretBytes>(&read);
        return file != nullptr && file->size() >= SALT_LEN &&
               send_key(fd, code, std::span<const std::uint8_t, SALT_LEN>(file->data(), SALT_LEN));
    });
}

class StaleCopies : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(crypto_init());
        ASSERT_TRUE(vault_.ok());
        std::filesystem::remove(vault_path());
        ImGuiIO& io = ImGui::GetIO();
        io.ClipboardUserData = &pasted_;
        io.GetClipboardTextFn = [](void* user) { return *static_cast<const char**>(user); };
    }
    void TearDown() override { std::filesystem::remove(vault_path()); }

    // Everything in the field being edited erased.
    void erase() {
        window_.ctrl_key(ImGuiKey_A);
        window_.key(ImGuiKey_Backspace);
    }
    // Into `field`, everything in it erased.
    void enter_and_erase(const ProbedItem& field) {
        window_.press(field);
        window_.release();
        erase();
    }

    // Records where the access-code field is, in field_; false without one.
    bool find_code_field() {
        window_.record_items(true);
        window_.frame();
        const ProbedItem* field = window_.probe().find("code_field");
        window_.record_items(false);
        if (field != nullptr) {
            field_ = *field;
        }
        return field != nullptr;
    }

    test::SecretArena vault_{1 << 20};
    const char* pasted_ = "";
    test::HeadlessWindow window_;
    ProbedItem field_;
};

TEST_F(StaleCopies, NothingOfAnEarlierCodeTheKeyOrAnOpenedTextRemains) {
    const Secret a = test::draw_secret(vault_, "code A", CODE_ALPHABET, CODE_CHARS);
    const Secret b = test::draw_secret(vault_, "code B", CODE_ALPHABET, LONG_CODE_CHARS);
    const Secret c = test::draw_secret(vault_, "code C", CODE_ALPHABET, CODE_CHARS);
    const Secret text = test::draw_secret(vault_, "opened text", TEXT_ALPHABET, TEXT_CHARS);
    // The keys of A (which opens), of C and of the empty code (refused).
    const std::string_view codes[] = {a.view(), c.view(), {}};
    std::uint8_t* keys = vault_.take<std::uint8_t>(KEY_LEN * 3);
    ASSERT_NE(keys, nullptr);
    ASSERT_TRUE(seal_in_child(codes, text.view(), keys)) << "no safe to open";

    // The field's place, recorded before anything secret is drawn.
    ASSERT_TRUE(find_code_field());

    test::MemoryScan scan(
        {test::bytes_form(vault_, "key of A", keys, KEY_LEN),
         test::bytes_form(vault_, "key of C", keys + KEY_LEN, KEY_LEN),
         test::bytes_form(vault_, "key of the empty code", keys + 2 * KEY_LEN, KEY_LEN)},
        {{vault_.begin(), vault_.end()}});
    for (const Secret* secret : {&a, &b, &c, &text}) {
        scan.add(*secret);
    }

    // B typed and erased, A typed: while the field is still being edited,
    // only A is there (in the field's text and in the toolkit's edit buffer).
    window_.press(field_);
    window_.release();
    window_.type(b.part(vault_, 0, TYPED_CHARS));
    pasted_ = b.part(vault_, TYPED_CHARS, LONG_CODE_CHARS);
    window_.ctrl_key(ImGuiKey_V);
    ASSERT_EQ(window_.app.code.view(), b.view()) << "the typing did not reach the field";
    erase();
    window_.type(a.utf8);
    ASSERT_EQ(window_.app.code.view(), a.view());
    EXPECT_EQ(scan.run(), (Found{"code A (UTF-8)", "code A (UTF-16)"})) << "while A is being typed";
    EXPECT_GT(scan.bytes_read(), std::size_t{1} << 20) << "the scan read next to nothing";

    // Enter: opened, and opened again (the new text takes the place of the
    // old one). A erased, C typed, Enter: refused, and C stays in the field;
    // the opened texts are gone with the status that held them.
    for (int open = 0; open < 2; ++open) {
        if (open > 0) {
            window_.press(field_);
            window_.release();
        }
        window_.key(ImGuiKey_Enter);
        const auto* opened = std::get_if<Opened>(&window_.app.status);
        ASSERT_TRUE(opened != nullptr && opened->text.view() == text.view())
            << "the safe did not open";
    }
    enter_and_erase(field_);
    window_.type(c.utf8);
    window_.key(ImGuiKey_Enter);
    ASSERT_TRUE(std::holds_alternative<Refused>(window_.app.status));
    ASSERT_EQ(window_.app.code.view(), c.view());
    EXPECT_EQ(scan.run(), Found{"code C (UTF-8)"})
        << "the code in its field must be found, nothing else";

    // C erased as well (and Enter, an open with the empty code): nothing.
    enter_and_erase(field_);
    window_.key(ImGuiKey_Enter);
    ASSERT_TRUE(window_.app.code.empty());
    EXPECT_EQ(scan.run(), Found{}) << "after the last code was erased";
}

// A code replaced by one of the same length, all of it selected and the other
// pasted over it, changes no length of the toolkit's buffers; still, while the
// field is being edited, only the new code is there.
TEST_F(StaleCopies, NothingOfACodeRemainsWhenOneOfItsLengthIsPastedOverIt) {
    const Secret d = test::draw_secret(vault_, "code D", LATIN_CODE_ALPHABET, CODE_CHARS);
    const Secret e = test::draw_secret(vault_, "code E", LATIN_CODE_ALPHABET, CODE_CHARS);
    ASSERT_TRUE(find_code_field());
    test::MemoryScan scan({}, {{vault_.begin(), vault_.end()}});
    scan.add(d);
    scan.add(e);

    window_.press(field_);
    window_.release();
    window_.type(d.utf8);
    ASSERT_EQ(window_.app.code.view(), d.view());
    window_.ctrl_key(ImGuiKey_A);
    pasted_ = e.utf8;
    window_.ctrl_key(ImGuiKey_V);
    ASSERT_EQ(window_.app.code.view(), e.view());
    EXPECT_EQ(scan.run(), (Found{"code E (UTF-8)", "code E (UTF-16)"}));
}

// The same for the new-code field and a create.
TEST_F(StaleCopies, NothingOfAnEarlierNewCodeOrItsKeyRemainsAfterACreate) {
    const Secret first = test::draw_secret(vault_, "new code 1", CODE_ALPHABET, CODE_CHARS);
    const Secret second = test::draw_secret(vault_, "new code 2", CODE_ALPHABET, CODE_CHARS);
    std::uint8_t* key = vault_.take<std::uint8_t>(KEY_LEN);
    ASSERT_NE(key, nullptr);

    // The section opened and its items found before anything secret is typed.
    window_.record_items(true);
    window_.frame();
    const ProbedItem* header = window_.probe().find("create_header");
    ASSERT_NE(header, nullptr);
    window_.press(*header);
    window_.release();
    window_.frame();
    const ProbedItem* field = window_.probe().find("new_code_field");
    const ProbedItem* button = window_.probe().find("create_button");
    const ProbedItem* title = window_.probe().find("title");
    ASSERT_TRUE(field != nullptr && button != nullptr && title != nullptr);
    const ProbedItem field_item = *field;
    const ProbedItem button_item = *button;
    const ProbedItem title_item = *title;
    window_.record_items(false);

    // The first code typed and erased, the second typed, Create safe.
    window_.press(field_item);
    window_.release();
    window_.type(first.utf8);
    erase();
    window_.type(second.utf8);
    ASSERT_EQ(window_.app.new_code.view(), second.view()) << "the typing did not reach the field";
    window_.press(button_item);
    window_.release();
    ASSERT_TRUE(std::holds_alternative<Created>(window_.app.status)) << "no safe was created";
    ASSERT_TRUE(key_of_vault_in_child(second.view(), key));

    test::MemoryScan scan({test::bytes_form(vault_, "key of new code 2", key, KEY_LEN)},
                          {{vault_.begin(), vault_.end()}});
    scan.add(first);
    scan.add(second);
    EXPECT_EQ(scan.run(), Found{"new code 2 (UTF-8)"})
        << "the new code in its field must be found, nothing else";

    // The second code erased too, the field left: nothing.
    enter_and_erase(field_item);
    window_.press(title_item);
    window_.release();
    ASSERT_TRUE(window_.app.new_code.empty());
    EXPECT_EQ(scan.run(), Found{}) << "after the new code was erased";
}

// A code typed faster than a frame waits in the key taps (ImGui 1.86), a code
// point (UTF-32) a character, or in ImGui's own event queue (later); each is
// zeroed as it goes to the toolkit, so once the code is erased none of its
// forms is left.
TEST_F(StaleCopies, NothingOfACodeTypedFasterThanAFrameRemainsInAnyForm) {
    const Secret f = test::draw_secret(vault_, "code F", LATIN_CODE_ALPHABET, CODE_CHARS);
    ASSERT_TRUE(find_code_field());
    test::MemoryScan scan({}, {{vault_.begin(), vault_.end()}});
    scan.add(f);

    window_.press(field_);
    window_.release();
    for (const char* c = f.utf8; *c != 0; ++c) {  // one byte a character
        const int key = toolkit::letter_key(static_cast<char>('a' + (*c & 0x0F)));
        window_.keys.key(key, 0, KeyTaps::Action::Press, 0);
        window_.keys.character(static_cast<unsigned char>(*c));
        window_.keys.key(key, 0, KeyTaps::Action::Release, 0);
    }
    int frames = 0;
    while (window_.frame_then_waiting_keys()) {
        ASSERT_LT(++frames, 4 * static_cast<int>(CODE_CHARS)) << "input still waits";
    }
    window_.frame();
    ASSERT_EQ(window_.app.code.view(), f.view()) << "the typing did not reach the field";
    erase();
    ASSERT_TRUE(window_.app.code.empty());
    EXPECT_EQ(scan.run(), Found{}) << "after the code typed faster than a frame was erased";
}

}  // namespace
}  // namespace orva
