// Storage for secrets: the codes, the opened text and every buffer that holds
// either on its way. Each buffer is a block of libsodium's guarded heap
// (sodium_malloc): locked against swap where the system allows, left out of
// core dumps, fenced by guard pages, and overwritten with zeros before it is
// given back. A plain std::string would leave copies behind whenever it grows
// (and a prefix in its short-string buffer), so secrets never live in one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <string_view>
#include <type_traits>
#include <vector>

namespace orva {

// Guarded memory for exactly `bytes` bytes, zero-filled; throws std::bad_alloc
// when none can be had. The block ends at a page boundary, so it is aligned as
// its size allows: an array of T is aligned for T.
void* secret_allocate(std::size_t bytes);
// Wipes, unlocks and releases what secret_allocate gave; nullptr is ignored.
void secret_release(void* pointer) noexcept;

template <class T>
struct SecretAllocator {
    static_assert(std::is_trivially_copyable_v<T>, "only plain bytes are kept here");
    using value_type = T;

    SecretAllocator() noexcept = default;
    template <class U>
    SecretAllocator(const SecretAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        return static_cast<T*>(secret_allocate(n * sizeof(T)));
    }
    void deallocate(T* pointer, std::size_t) noexcept { secret_release(pointer); }

    template <class U>
    bool operator==(const SecretAllocator<U>&) const noexcept {
        return true;
    }
};

// Bytes that are, or become, a secret: the file read for an open, the
// unsealed plaintext. A vector has no inline buffer, and every buffer it
// drops on growth goes back through the wiping release.
using SecretBytes = std::vector<std::uint8_t, SecretAllocator<std::uint8_t>>;

// A UTF-8 text in guarded memory, always terminated, with no inline buffer.
// The bytes between the terminator and the capacity are kept zero, so text
// that was erased does not linger behind the end of what is left.
class SecretText {
  public:
    SecretText() noexcept = default;
    // Copies any string-like text into guarded memory.
    template <class Text>
    requires(std::is_convertible_v<const Text&, std::string_view> &&
             !std::is_same_v<std::remove_cvref_t<Text>, SecretText>) SecretText(const Text& text) {
        assign(std::string_view(text));
    }
    SecretText(const SecretText& other);
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(const SecretText& other);
    SecretText& operator=(SecretText&& other) noexcept;
    ~SecretText();

    // Never null: an empty text without storage is "".
    const char* data() const noexcept { return data_ != nullptr ? data_ : ""; }
    const char* c_str() const noexcept { return data(); }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    // Bytes of text the storage holds, the terminator not counted.
    std::size_t capacity() const noexcept { return capacity_; }
    std::string_view view() const noexcept { return {data(), size_}; }
    operator std::string_view() const noexcept { return view(); }

    // At least `capacity` bytes of text without another allocation.
    void reserve(std::size_t capacity);
    void assign(std::string_view text);
    void append(std::string_view text);
    void push_back(char c) { append(std::string_view(&c, 1)); }
    // Zeroes the text; the storage stays for the next one.
    void clear() noexcept;

    // For a writer that edits the storage in place (the text field): the
    // writable buffer of capacity() + 1 bytes, reserved first when there is
    // none yet ...
    char* edit_buffer(std::size_t least_capacity);
    // ... and, after it wrote, the new length: up to the first terminator, with
    // everything after it zeroed.
    void settle() noexcept;

    template <class Text>
    requires std::is_convertible_v<const Text&, std::string_view>
    friend bool operator==(const SecretText& a, const Text& b) noexcept {
        return a.view() == std::string_view(b);
    }

  private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace orva
