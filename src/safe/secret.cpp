#include "safe/secret.hpp"

#include <sodium.h>

#include <string.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace orva {
namespace {

// Storage grows in steps of this much, so typing a code allocates rarely.
constexpr std::size_t STEP = 64;

std::size_t round_up(std::size_t bytes) {
    if (bytes > std::numeric_limits<std::size_t>::max() - STEP) {
        throw std::bad_alloc();
    }
    return (bytes + STEP - 1) / STEP * STEP;
}

}  // namespace

// Every buffer is a block of libsodium's guarded heap: pages of its own,
// locked against swap where the system allows and left out of core dumps,
// between two inaccessible guard pages, with the buffer's last byte right
// before the upper one and a canary before its first byte that is checked on
// release. A write past the end of a secret thus faults at once instead of
// overwriting a neighbour, and one before its start stops the process when the
// buffer is given back. sodium_free wipes the block before it unmaps it.
void* secret_allocate(std::size_t bytes) {
    static const bool ready = sodium_init() >= 0;  // sets up sodium_malloc's page size
    void* pointer = ready ? sodium_malloc(bytes) : nullptr;
    if (pointer == nullptr) {
        throw std::bad_alloc();
    }
    std::memset(pointer, 0, bytes);  // sodium_malloc fills with a garbage pattern
    return pointer;
}

void secret_release(void* pointer) noexcept {
    sodium_free(pointer);  // ignores nullptr
}

SecretText::SecretText(const SecretText& other) {
    assign(other.view());
}

SecretText::SecretText(SecretText&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

SecretText& SecretText::operator=(const SecretText& other) {
    if (this != &other) {
        assign(other.view());
    }
    return *this;
}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
    if (this != &other) {
        secret_release(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

SecretText::~SecretText() {
    secret_release(data_);
}

void SecretText::reserve(std::size_t capacity) {
    if (capacity <= capacity_ && data_ != nullptr) {
        return;
    }
    if (capacity > std::numeric_limits<std::size_t>::max() / 4) {
        throw std::bad_alloc();
    }
    const std::size_t bytes = round_up(std::max(capacity + 1, capacity_ * 2));
    char* grown = static_cast<char*>(secret_allocate(bytes));
    if (data_ != nullptr) {
        std::memcpy(grown, data_, size_);
    }
    secret_release(data_);
    data_ = grown;
    capacity_ = bytes - 1;
}

void SecretText::assign(std::string_view text) {
    // The source may lie inside this text's own storage.
    if (data_ != nullptr && text.data() >= data_ && text.data() <= data_ + capacity_) {
        const std::size_t offset = static_cast<std::size_t>(text.data() - data_);
        std::memmove(data_, data_ + offset, text.size());
        sodium_memzero(data_ + text.size(), capacity_ - text.size());
        size_ = text.size();
        return;
    }
    clear();
    append(text);
}

void SecretText::append(std::string_view text) {
    if (text.empty()) {
        return;
    }
    if (text.size() > std::numeric_limits<std::size_t>::max() - size_ - STEP) {
        throw std::bad_alloc();
    }
    reserve(size_ + text.size());
    std::memcpy(data_ + size_, text.data(), text.size());
    size_ += text.size();
    data_[size_] = '\0';
}

void SecretText::clear() noexcept {
    if (data_ != nullptr) {
        sodium_memzero(data_, capacity_ + 1);
    }
    size_ = 0;
}

char* SecretText::edit_buffer(std::size_t least_capacity) {
    reserve(least_capacity);
    return data_;
}

void SecretText::settle() noexcept {
    if (data_ == nullptr) {
        return;
    }
    size_ = ::strnlen(data_, capacity_ + 1);
    if (size_ > capacity_) {
        size_ = capacity_;  // a writer that left no terminator: cut at the end
    }
    sodium_memzero(data_ + size_, capacity_ + 1 - size_);
}

}  // namespace orva
