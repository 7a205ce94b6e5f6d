// Looking for copies of secrets in a process's readable memory (through
// /proc/PID/maps and /proc/PID/mem): the secrets are drawn at random into a
// mapping of their own, which a scan of the test's own process leaves out,
// and any piece of SECRET_PIECE characters of one of their forms (UTF-8,
// UTF-16) counts as a copy.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orva::test {

// Any piece of this many characters (bytes, for a key) counts as a copy.
constexpr std::size_t SECRET_PIECE = 12;

// Memory of its own for the secrets a test looks for: mapped apart from the
// heap, wiped and unmapped at the end.
class SecretArena {
  public:
    explicit SecretArena(std::size_t bytes);
    ~SecretArena();
    SecretArena(const SecretArena&) = delete;
    SecretArena& operator=(const SecretArena&) = delete;

    bool ok() const { return base_ != nullptr; }
    std::uintptr_t begin() const { return reinterpret_cast<std::uintptr_t>(base_); }
    std::uintptr_t end() const { return begin() + size_; }
    // Room for `count` values of T, aligned; nullptr when the arena is full.
    template <class T>
    T* take(std::size_t count) {
        return static_cast<T*>(take_bytes(count * sizeof(T), alignof(T)));
    }

  private:
    void* take_bytes(std::size_t size, std::size_t alignment);

    std::uint8_t* base_ = nullptr;
    std::size_t size_;
    std::size_t used_ = 0;
};

// One form of a secret: its bytes and where each of its characters begins
// (chars + 1 offsets), all in a SecretArena.
struct SecretForm {
    std::string name;  // "code B (UTF-16)": says nothing of the secret itself
    const std::uint8_t* bytes;
    std::size_t size;
    const std::size_t* starts;
    std::size_t chars;
};

// A secret drawn at random, in UTF-8 (terminated, so it can be typed), in
// UTF-16 (little-endian, as the toolkit keeps an edited text) and in UTF-32
// (as typed characters wait for a frame).
struct Secret {
    const char* utf8;
    std::size_t utf8_size;
    SecretForm utf8_form;
    SecretForm utf16_form;
    SecretForm utf32_form;

    std::string_view view() const { return {utf8, utf8_size}; }
    // Characters `from` to `to`, terminated, copied into `arena`.
    const char* part(SecretArena& arena, std::size_t from, std::size_t to) const;
};

// `count` characters drawn from `alphabet` (all below U+0800, so one or two
// bytes each in UTF-8), named "`name` (UTF-8)", "`name` (UTF-16)" and
// "`name` (UTF-32)". A
// secret with an empty utf8 when the arena is full.
Secret draw_secret(SecretArena& arena, std::string_view name, std::u32string_view alphabet,
                   std::size_t count);

// `size` bytes already in `arena` (a key), each byte a character.
SecretForm bytes_form(SecretArena& arena, std::string name, const std::uint8_t* bytes,
                      std::size_t size);

// Reads every readable mapping of a process, but the ranges left out, and
// reports each form of which a piece of SECRET_PIECE characters is found.
// The scan reads through a buffer of its own (left out as well) and copies
// nothing it reads elsewhere, so it can scan the process it runs in.
class MemoryScan {
  public:
    using Range = std::pair<std::uintptr_t, std::uintptr_t>;

    explicit MemoryScan(std::vector<SecretForm> forms = {}, std::vector<Range> left_out = {});
    ~MemoryScan();
    MemoryScan(const MemoryScan&) = delete;
    MemoryScan& operator=(const MemoryScan&) = delete;

    void add(SecretForm form);
    void add(const Secret& secret) {
        add(secret.utf8_form);
        add(secret.utf16_form);
        add(secret.utf32_form);
    }

    // The names of the forms found in the memory of `pid` (0: this process);
    // nullopt when its memory cannot be read at all.
    std::optional<std::set<std::string>> run(pid_t pid = 0);
    // How many bytes the last run read.
    std::size_t bytes_read() const { return bytes_read_; }

  private:
    struct Anchor {
        std::size_t form;
        std::size_t first_char;
    };

    void scan_range(int mem, std::uintptr_t begin, std::uintptr_t end);
    void search(std::size_t size);

    std::vector<SecretForm> forms_;
    std::vector<Range> left_out_;
    std::vector<Anchor> anchors_;
    std::array<std::uint8_t, 1 << 16> first_two_{};  // the first two bytes of an anchor
    std::vector<bool> found_;
    std::size_t bytes_read_ = 0;
    std::uint8_t* buffer_;
};

}  // namespace orva::test
