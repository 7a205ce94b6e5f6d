#include "heap_wipe.hpp"

#include <malloc.h>
#include <sodium.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace orva {
namespace {

std::atomic<int> g_wiping_scopes{0};

}  // namespace

WipingFrees::WipingFrees() {
    g_wiping_scopes.fetch_add(1, std::memory_order_relaxed);
}

WipingFrees::~WipingFrees() {
    g_wiping_scopes.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace orva

// The sanitizer's allocator owns every block under it; the C library's own
// functions must not see them.
#if !defined(__SANITIZE_ADDRESS__)
extern "C" void __libc_free(void* block) noexcept;
extern "C" void* __libc_realloc(void* block, std::size_t size) noexcept;

namespace {

bool wiping() {
    return orva::g_wiping_scopes.load(std::memory_order_relaxed) > 0;
}

}  // namespace

// Every free of the process comes here. Inside a wiping scope the block is
// wiped first, whichever thread frees it (a block being freed belongs to its
// caller alone); otherwise it goes straight to the C library.
extern "C" void free(void* block) noexcept {
    if (block != nullptr && wiping()) {
        sodium_memzero(block, malloc_usable_size(block));
    }
    __libc_free(block);
}

// The C library's realloc frees a block it moves without calling free, so
// inside a wiping scope a block that must grow is moved here: a new block,
// the bytes copied, the old one wiped and freed. One that is large enough
// stays where it is.
extern "C" void* realloc(void* block, std::size_t size) noexcept {
    if (block == nullptr || !wiping()) {
        return __libc_realloc(block, size);
    }
    if (size == 0) {
        free(block);  // as the C library does: the block freed, no new one
        return nullptr;
    }
    const std::size_t usable = malloc_usable_size(block);
    if (size <= usable) {
        return block;
    }
    void* moved = std::malloc(size);
    if (moved == nullptr) {
        return nullptr;  // the old block stays, as the C library leaves it
    }
    std::memcpy(moved, block, usable);
    free(block);
    return moved;
}
#endif
