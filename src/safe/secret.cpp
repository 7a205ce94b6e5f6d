#include "safe/secret.hpp"

#include <sodium.h>

#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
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

namespace {

std::size_t page_size() {
    static const std::size_t size = [] {
        const long page = ::sysconf(_SC_PAGESIZE);
        return page > 0 ? static_cast<std::size_t>(page) : std::size_t{4096};
    }();
    return size;
}

// The secrets of one window fit in a few hundred bytes: they come from one
// region, locked and left out of core dumps once, in 64-byte granules, so
// taking and giving back a buffer costs no system call. Whatever does not
// fit (a large file read for an open) gets whole pages of its own instead.
class Arena {
  public:
    static constexpr std::size_t GRANULE = 64;
    static constexpr std::size_t GRANULES = 1024;  // 64 KiB

    Arena() {
        void* base = ::mmap(nullptr, GRANULE * GRANULES, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base != MAP_FAILED) {
            base_ = static_cast<std::uint8_t*>(base);
            // A refusal (a low RLIMIT_MEMLOCK) leaves it unlocked, still wiped.
            (void)sodium_mlock(base_, GRANULE * GRANULES);
        }
    }

    void* take(std::size_t bytes) {
        const std::size_t count = (std::max<std::size_t>(bytes, 1) + GRANULE - 1) / GRANULE;
        const std::lock_guard<std::mutex> hold(mutex_);
        if (base_ == nullptr || count > GRANULES) {
            return nullptr;
        }
        for (std::size_t start = 0, run = 0; start + run < GRANULES;) {
            if (taken_[start + run] != 0) {
                start += run + 1;
                run = 0;
            } else if (++run == count) {
                std::fill_n(taken_.begin() + static_cast<std::ptrdiff_t>(start), count,
                            std::uint16_t{1});
                taken_[start] = static_cast<std::uint16_t>(count);
                return base_ + start * GRANULE;
            }
        }
        return nullptr;
    }

    bool holds(const void* pointer) const {
        const auto* at = static_cast<const std::uint8_t*>(pointer);
        return base_ != nullptr && at >= base_ && at < base_ + GRANULE * GRANULES;
    }

    void give_back(void* pointer) noexcept {
        const std::size_t start =
            static_cast<std::size_t>(static_cast<std::uint8_t*>(pointer) - base_) / GRANULE;
        const std::lock_guard<std::mutex> hold(mutex_);
        const std::size_t count = taken_[start];
        sodium_memzero(pointer, count * GRANULE);
        std::fill_n(taken_.begin() + static_cast<std::ptrdiff_t>(start), count, std::uint16_t{0});
    }

  private:
    std::uint8_t* base_ = nullptr;
    // Per granule: 0 free; at the first granule of a buffer its length in
    // granules; 1 at the others.
    std::array<std::uint16_t, GRANULES> taken_{};
    std::mutex mutex_;
};

// Never destroyed: buffers may be given back by static destructors.
Arena& arena() {
    static Arena* const the_arena = new Arena();
    return *the_arena;
}

// A buffer with whole pages of its own, so that locking it and leaving it out
// of core dumps (both per page) concern nothing else; the size of the region
// sits in front of it for the release.
struct alignas(16) Header {
    std::size_t bytes;  // of the whole region, header included
};

void* take_pages(std::size_t bytes) {
    const std::size_t page = page_size();
    if (bytes > std::numeric_limits<std::size_t>::max() - sizeof(Header) - page) {
        throw std::bad_alloc();
    }
    const std::size_t region = (sizeof(Header) + bytes + page - 1) / page * page;
    void* base = nullptr;
    if (::posix_memalign(&base, page, region) != 0) {
        throw std::bad_alloc();
    }
    std::memset(base, 0, region);
    (void)sodium_mlock(base, region);  // a refusal is no reason to fail
    static_cast<Header*>(base)->bytes = region;
    return static_cast<Header*>(base) + 1;
}

void give_back_pages(void* pointer) noexcept {
    Header* base = static_cast<Header*>(pointer) - 1;
    sodium_munlock(base, base->bytes);  // zeroes the region before it unlocks it
    std::free(base);
}

}  // namespace

void* secret_allocate(std::size_t bytes) {
    // Small buffers from the arena (zeros: every buffer is wiped when given back).
    if (bytes <= 16 * 1024) {
        if (void* pointer = arena().take(bytes)) {
            return pointer;
        }
    }
    return take_pages(bytes);
}

void secret_release(void* pointer) noexcept {
    if (pointer == nullptr) {
        return;
    }
    if (arena().holds(pointer)) {
        arena().give_back(pointer);
    } else {
        give_back_pages(pointer);
    }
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
