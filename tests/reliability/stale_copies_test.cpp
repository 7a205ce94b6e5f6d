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
#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "files.hpp"
#include "headless_window.hpp"
#include "safe/operations.hpp"
#include "safe/vault_reader.hpp"
#include "safe/vault_writer.hpp"
#include "vaults.hpp"

namespace orva {
namespace {

// Any piece of this many characters (bytes, for the key) counts as a copy.
constexpr std::size_t PIECE = 12;
constexpr std::size_t CODE_CHARS = 16;
// Longer than the field's first storage and the toolkit's edit buffer, so
// that every buffer holding it grows; its first part is typed, the rest pasted.
constexpr std::size_t LONG_CODE_CHARS = 80;
constexpr std::size_t TYPED_CHARS = 30;
constexpr std::size_t TEXT_CHARS = 24;

// Memory the scan leaves out: where the test keeps the secrets it looks for.
class TestSecrets {
  public:
    explicit TestSecrets(std::size_t bytes) : size_(bytes) {
        base_ = static_cast<std::uint8_t*>(
            ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (base_ == MAP_FAILED) {
            base_ = nullptr;
        }
    }
    ~TestSecrets() {
        if (base_ != nullptr) {
            sodium_memzero(base_, size_);
            ::munmap(base_, size_);
        }
    }
    TestSecrets(const TestSecrets&) = delete;
    TestSecrets& operator=(const TestSecrets&) = delete;
    bool ok() const { return base_ != nullptr; }
    std::uintptr_t begin() const { return reinterpret_cast<std::uintptr_t>(base_); }
    std::uintptr_t end() const { return begin() + size_; }
    template <class T>
    T* take(std::size_t count) {
        used_ = (used_ + alignof(T) - 1) / alignof(T) * alignof(T);
        T* at = reinterpret_cast<T*>(base_ + used_);
        used_ += count * sizeof(T);
        return used_ <= size_ ? at : nullptr;
    }

  private:
    std::uint8_t* base_ = nullptr;
    std::size_t size_;
    std::size_t used_ = 0;
};

// One form of a secret: its bytes and where each of its characters begins.
struct Form {
    const char* name;           // "code B, UTF-16": says nothing of the secret
    const std::uint8_t* bytes;  // in the TestSecrets
    std::size_t size;
    const std::size_t* starts;  // chars + 1 entries, in the Vault
    std::size_t chars;
};

// A secret of `count` code points drawn from `alphabet`, in UTF-8 (terminated,
// so it can be typed) and UTF-16.
struct Secret {
    const char* utf8;
    std::size_t utf8_size;
    Form forms[2];
};

void put_utf8(char32_t c, std::uint8_t*& out) {
    if (c < 0x80) {
        *out++ = static_cast<std::uint8_t>(c);
    } else {
        *out++ = static_cast<std::uint8_t>(0xC0 | (c >> 6));
        *out++ = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    }
}

Secret make_secret(TestSecrets& vault, const char* name_utf8, const char* name_utf16,
                   std::u32string_view alphabet, std::size_t count) {
    Secret s{};
    auto* utf8 = vault.take<std::uint8_t>(count * 2 + 1);
    auto* utf16 = vault.take<std::uint8_t>(count * 2);
    auto* starts8 = vault.take<std::size_t>(count + 1);
    auto* starts16 = vault.take<std::size_t>(count + 1);
    std::uint8_t* at = utf8;
    for (std::size_t i = 0; i < count; ++i) {
        const char32_t c =
            alphabet[randombytes_uniform(static_cast<std::uint32_t>(alphabet.size()))];
        starts8[i] = static_cast<std::size_t>(at - utf8);
        put_utf8(c, at);
        starts16[i] = 2 * i;
        utf16[2 * i] = static_cast<std::uint8_t>(c & 0xFF);
        utf16[2 * i + 1] = static_cast<std::uint8_t>(c >> 8);
    }
    starts8[count] = static_cast<std::size_t>(at - utf8);
    starts16[count] = 2 * count;
    *at = 0;
    s.utf8 = reinterpret_cast<const char*>(utf8);
    s.utf8_size = starts8[count];
    s.forms[0] = Form{name_utf8, utf8, starts8[count], starts8, count};
    s.forms[1] = Form{name_utf16, utf16, 2 * count, starts16, count};
    return s;
}

std::string_view view(const Secret& s) {
    return {s.utf8, s.utf8_size};
}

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

// Reads every readable mapping of this process but the left-out ranges, and
// reports each form of which a piece of PIECE characters is found.
class MemoryScan {
  public:
    MemoryScan(std::vector<Form> forms, std::vector<std::pair<std::uintptr_t, std::uintptr_t>> skip)
        : forms_(std::move(forms)), skip_(std::move(skip)) {
        buffer_ = static_cast<std::uint8_t*>(::mmap(
            nullptr, CHUNK + OVERLAP, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        const auto begin = reinterpret_cast<std::uintptr_t>(buffer_);
        skip_.emplace_back(begin, begin + CHUNK + OVERLAP);
        // Every piece of PIECE characters holds one whole block of PIECE / 2
        // characters starting at a multiple of PIECE / 2: those are the anchors.
        for (std::size_t f = 0; f < forms_.size(); ++f) {
            for (std::size_t c = 0; c + PIECE / 2 <= forms_[f].chars; c += PIECE / 2) {
                const std::uint8_t* anchor = forms_[f].bytes + forms_[f].starts[c];
                first_two_[anchor[0] | (anchor[1] << 8)] = 1;
                anchors_.push_back({f, c});
            }
        }
    }
    ~MemoryScan() { ::munmap(buffer_, CHUNK + OVERLAP); }

    // The names of the forms found, and the number of bytes read.
    std::vector<std::string> run(std::size_t& bytes_read) {
        found_.assign(forms_.size(), false);
        bytes_read = 0;
        const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
        std::ifstream maps("/proc/self/maps");
        for (std::string line; mem >= 0 && std::getline(maps, line);) {
            std::istringstream fields(line);
            std::string range, perms;
            fields >> range >> perms;
            const auto dash = range.find('-');
            const std::uintptr_t begin = std::stoull(range.substr(0, dash), nullptr, 16);
            const std::uintptr_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
            // Huge mappings are the sanitizer's shadow and reserve, no data.
            if (perms[0] != 'r' || end - begin > (std::uintptr_t{1} << 30)) {
                continue;
            }
            scan_range(mem, begin, end, bytes_read);
        }
        if (mem >= 0) {
            ::close(mem);
        }
        std::vector<std::string> names;
        for (std::size_t f = 0; f < forms_.size(); ++f) {
            if (found_[f]) {
                names.push_back(forms_[f].name);
            }
        }
        return names;
    }

  private:
    static constexpr std::size_t CHUNK = 4 << 20;
    static constexpr std::size_t OVERLAP = 256;  // longer than any piece

    struct Anchor {
        std::size_t form;
        std::size_t first_char;
    };

    void scan_range(int mem, std::uintptr_t begin, std::uintptr_t end, std::size_t& bytes_read) {
        for (const auto& [skip_begin, skip_end] : skip_) {
            if (skip_begin < end && begin < skip_end) {  // read around it
                if (begin < skip_begin) {
                    scan_range(mem, begin, skip_begin, bytes_read);
                }
                if (skip_end < end) {
                    scan_range(mem, skip_end, end, bytes_read);
                }
                return;
            }
        }
        std::size_t kept = 0;  // bytes carried over from the previous chunk
        for (std::uintptr_t at = begin; at < end;) {
            const std::size_t want = std::min<std::uintptr_t>(CHUNK, end - at);
            const ssize_t n = ::pread(mem, buffer_ + kept, want, static_cast<off_t>(at));
            if (n <= 0) {
                return;  // not readable after all ([vvar] and the like)
            }
            bytes_read += static_cast<std::size_t>(n);
            const std::size_t total = kept + static_cast<std::size_t>(n);
            search(total);
            at += static_cast<std::uintptr_t>(n);
            // A piece across the border is found in the next round.
            kept = std::min(OVERLAP, total);
            std::memmove(buffer_, buffer_ + total - kept, kept);
        }
    }

    // Uninstrumented: under AddressSanitizer every byte read would be checked.
    [[gnu::no_sanitize_address]] void search(std::size_t size) {
        const std::uint8_t* bytes = buffer_;
        const std::uint8_t* filter = first_two_.data();
        for (std::size_t i = 0; i + 1 < size; ++i) {
            if (filter[bytes[i] | (bytes[i + 1] << 8)] == 0) {
                continue;
            }
            for (const Anchor& a : anchors_) {
                const Form& form = forms_[a.form];
                const std::size_t anchor_at = form.starts[a.first_char];
                const std::size_t anchor_size = form.starts[a.first_char + PIECE / 2] - anchor_at;
                if (i + anchor_size > size ||
                    std::memcmp(buffer_ + i, form.bytes + anchor_at, anchor_size) != 0) {
                    continue;
                }
                // A piece of PIECE characters around the anchor, all of it here.
                const std::size_t last = std::min(a.first_char, form.chars - PIECE);
                const std::size_t first =
                    a.first_char + PIECE / 2 >= PIECE ? a.first_char + PIECE / 2 - PIECE : 0;
                for (std::size_t s = first; s <= last; ++s) {
                    const std::size_t back = anchor_at - form.starts[s];
                    const std::size_t length = form.starts[s + PIECE] - form.starts[s];
                    if (back <= i && i - back + length <= size &&
                        std::memcmp(buffer_ + i - back, form.bytes + form.starts[s], length) == 0) {
                        found_[a.form] = true;
                    }
                }
            }
        }
    }

    std::vector<Form> forms_;
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> skip_;
    std::vector<Anchor> anchors_;
    std::array<std::uint8_t, 1 << 16> first_two_{};  // first two bytes of an anchor
    std::vector<bool> found_;
    std::uint8_t* buffer_;
};

// Runs `make` in a child process, which writes `size` bytes of secrets to the
// descriptor it is given, and receives them straight into `out` (in the
// TestSecrets): the secrets are made nowhere else in this process. True when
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
// salt into `keys` (KEY_LEN bytes each, in the TestSecrets).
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
// derived in a child process and received into `key` (in the TestSecrets).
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

    // Characters `from` to `to` of `secret`, terminated, in the TestSecrets.
    const char* part(const Secret& secret, std::size_t from, std::size_t to) {
        const std::size_t begin = secret.forms[0].starts[from];
        const std::size_t size = secret.forms[0].starts[to] - begin;
        char* copy = vault_.take<char>(size + 1);
        std::memcpy(copy, secret.utf8 + begin, size);
        copy[size] = '\0';
        return copy;
    }

    TestSecrets vault_{1 << 20};
    const char* pasted_ = "";
    test::HeadlessWindow window_;
    ProbedItem field_;
};

TEST_F(StaleCopies, NothingOfAnEarlierCodeTheKeyOrAnOpenedTextRemains) {
    const Secret a =
        make_secret(vault_, "code A (UTF-8)", "code A (UTF-16)", CODE_ALPHABET, CODE_CHARS);
    const Secret b =
        make_secret(vault_, "code B (UTF-8)", "code B (UTF-16)", CODE_ALPHABET, LONG_CODE_CHARS);
    const Secret c =
        make_secret(vault_, "code C (UTF-8)", "code C (UTF-16)", CODE_ALPHABET, CODE_CHARS);
    const Secret text = make_secret(vault_, "opened text (UTF-8)", "opened text (UTF-16)",
                                    TEXT_ALPHABET, TEXT_CHARS);
    // The keys of A (which opens), of C and of the empty code (refused).
    const std::string_view codes[] = {view(a), view(c), {}};
    std::uint8_t* keys = vault_.take<std::uint8_t>(KEY_LEN * 3);
    auto* key_starts = vault_.take<std::size_t>(KEY_LEN + 1);
    ASSERT_NE(key_starts, nullptr);
    for (std::size_t i = 0; i <= KEY_LEN; ++i) {
        key_starts[i] = i;
    }
    ASSERT_TRUE(seal_in_child(codes, view(text), keys)) << "no safe to open";
    const Form key_a{"key of A", keys, KEY_LEN, key_starts, KEY_LEN};
    const Form key_c{"key of C", keys + KEY_LEN, KEY_LEN, key_starts, KEY_LEN};
    const Form key_empty{"key of the empty code", keys + 2 * KEY_LEN, KEY_LEN, key_starts, KEY_LEN};

    // The field's place, recorded before anything secret is drawn.
    ASSERT_TRUE(find_code_field());

    const std::vector<Form> forms = {a.forms[0],    a.forms[1],    b.forms[0], b.forms[1],
                                     c.forms[0],    c.forms[1],    key_a,      key_c,
                                     text.forms[0], text.forms[1], key_empty};
    MemoryScan scan(forms, {{vault_.begin(), vault_.end()}});
    std::size_t bytes_read = 0;

    // B typed and erased, A typed: while the field is still being edited,
    // only A is there (in the field's text and in the toolkit's edit buffer).
    window_.press(field_);
    window_.release();
    window_.type(part(b, 0, TYPED_CHARS));
    pasted_ = part(b, TYPED_CHARS, LONG_CODE_CHARS);
    window_.ctrl_key(ImGuiKey_V);
    ASSERT_EQ(window_.app.code.view(), view(b)) << "the typing did not reach the field";
    erase();
    window_.type(a.utf8);
    ASSERT_EQ(window_.app.code.view(), view(a));
    std::vector<std::string> found = scan.run(bytes_read);
    EXPECT_GT(bytes_read, std::size_t{1} << 20) << "the scan read next to nothing";
    const std::vector<std::string> code_a_only = {"code A (UTF-8)", "code A (UTF-16)"};
    EXPECT_EQ(found, code_a_only) << "while A is being typed";

    // Enter: opened. A erased, C typed, Enter: refused, and C stays in the
    // field; the opened text is gone with the status that held it.
    window_.key(ImGuiKey_Enter);
    const auto* opened = std::get_if<Opened>(&window_.app.status);
    ASSERT_TRUE(opened != nullptr && opened->text.view() == view(text)) << "the safe did not open";
    enter_and_erase(field_);
    window_.type(c.utf8);
    window_.key(ImGuiKey_Enter);
    ASSERT_TRUE(std::holds_alternative<Refused>(window_.app.status));
    ASSERT_EQ(window_.app.code.view(), view(c));
    found = scan.run(bytes_read);
    const std::vector<std::string> code_c_only = {"code C (UTF-8)"};
    EXPECT_EQ(found, code_c_only) << "the code in its field must be found, nothing else";

    // C erased as well (and Enter, an open with the empty code): nothing.
    enter_and_erase(field_);
    window_.key(ImGuiKey_Enter);
    ASSERT_TRUE(window_.app.code.empty());
    found = scan.run(bytes_read);
    EXPECT_EQ(found, std::vector<std::string>{}) << "after the last code was erased";
}

// A code replaced by one of the same length, all of it selected and the other
// pasted over it, changes no length of the toolkit's buffers; still, while the
// field is being edited, only the new code is there.
TEST_F(StaleCopies, NothingOfACodeRemainsWhenOneOfItsLengthIsPastedOverIt) {
    const Secret d =
        make_secret(vault_, "code D (UTF-8)", "code D (UTF-16)", LATIN_CODE_ALPHABET, CODE_CHARS);
    const Secret e =
        make_secret(vault_, "code E (UTF-8)", "code E (UTF-16)", LATIN_CODE_ALPHABET, CODE_CHARS);
    ASSERT_TRUE(find_code_field());
    MemoryScan scan({d.forms[0], d.forms[1], e.forms[0], e.forms[1]},
                    {{vault_.begin(), vault_.end()}});

    window_.press(field_);
    window_.release();
    window_.type(d.utf8);
    ASSERT_EQ(window_.app.code.view(), view(d));
    window_.ctrl_key(ImGuiKey_A);
    pasted_ = e.utf8;
    window_.ctrl_key(ImGuiKey_V);
    ASSERT_EQ(window_.app.code.view(), view(e));
    std::size_t bytes_read = 0;
    const std::vector<std::string> found = scan.run(bytes_read);
    const std::vector<std::string> code_e_only = {"code E (UTF-8)", "code E (UTF-16)"};
    EXPECT_EQ(found, code_e_only);
}

// The same for the new-code field and a create.
TEST_F(StaleCopies, NothingOfAnEarlierNewCodeOrItsKeyRemainsAfterACreate) {
    const Secret first =
        make_secret(vault_, "new code 1 (UTF-8)", "new code 1 (UTF-16)", CODE_ALPHABET, CODE_CHARS);
    const Secret second =
        make_secret(vault_, "new code 2 (UTF-8)", "new code 2 (UTF-16)", CODE_ALPHABET, CODE_CHARS);
    std::uint8_t* key = vault_.take<std::uint8_t>(KEY_LEN);
    auto* key_starts = vault_.take<std::size_t>(KEY_LEN + 1);
    ASSERT_NE(key_starts, nullptr);
    for (std::size_t i = 0; i <= KEY_LEN; ++i) {
        key_starts[i] = i;
    }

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
    ASSERT_EQ(window_.app.new_code.view(), view(second)) << "the typing did not reach the field";
    window_.press(button_item);
    window_.release();
    ASSERT_TRUE(std::holds_alternative<Created>(window_.app.status)) << "no safe was created";
    ASSERT_TRUE(key_of_vault_in_child(view(second), key));
    const Form key_form{"key of new code 2", key, KEY_LEN, key_starts, KEY_LEN};

    MemoryScan scan({first.forms[0], first.forms[1], second.forms[0], second.forms[1], key_form},
                    {{vault_.begin(), vault_.end()}});
    std::size_t bytes_read = 0;
    std::vector<std::string> found = scan.run(bytes_read);
    EXPECT_EQ(found, std::vector<std::string>{"new code 2 (UTF-8)"})
        << "the new code in its field must be found, nothing else";

    // The second code erased too, the field left: nothing.
    enter_and_erase(field_item);
    window_.press(title_item);
    window_.release();
    ASSERT_TRUE(window_.app.new_code.empty());
    found = scan.run(bytes_read);
    EXPECT_EQ(found, std::vector<std::string>{}) << "after the new code was erased";
}

}  // namespace
}  // namespace orva
