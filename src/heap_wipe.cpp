#include "heap_wipe.hpp"

#include <malloc.h>
#include <sodium.h>

#include <atomic>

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

// The sanitizer's allocator owns every block under it; __libc_free must not
// see them.
#if !defined(__SANITIZE_ADDRESS__)
extern "C" void __libc_free(void* block) noexcept;

// Every free of the process comes here. Inside a wiping scope the block is
// wiped first, whichever thread frees it (a block being freed belongs to its
// caller alone); otherwise it goes straight to the C library.
extern "C" void free(void* block) noexcept {
    if (block != nullptr && orva::g_wiping_scopes.load(std::memory_order_relaxed) > 0) {
        sodium_memzero(block, malloc_usable_size(block));
    }
    __libc_free(block);
}
#endif
