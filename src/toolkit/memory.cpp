#include "toolkit/memory.hpp"

#include <sodium.h>

#include <cstdlib>
#include <limits>

namespace orva {
namespace {

// The size of each allocation, kept in front of it for the free; 16 bytes, so
// the memory handed out keeps malloc's alignment.
struct alignas(16) Header {
    std::size_t size;
};

void* allocate(std::size_t size, void*) {
    if (size > std::numeric_limits<std::size_t>::max() - sizeof(Header)) {
        return nullptr;
    }
    auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + size));
    if (header == nullptr) {
        return nullptr;
    }
    header->size = size;
    return header + 1;
}

void wipe_and_free(void* pointer, void*) {
    if (pointer == nullptr) {
        return;
    }
    Header* header = static_cast<Header*>(pointer) - 1;
    sodium_memzero(pointer, header->size);
    std::free(header);
}

}  // namespace

void install_toolkit_allocator() {
    static const bool installed = [] {
        ImGui::SetAllocatorFunctions(allocate, wipe_and_free);
        return true;
    }();
    (void)installed;
}

ImGuiContext* create_imgui_context(ImFontAtlas* fonts) {
    install_toolkit_allocator();
    return ImGui::CreateContext(fonts);
}

}  // namespace orva
