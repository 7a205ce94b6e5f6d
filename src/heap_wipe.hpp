// Frees that wipe, for the length of a call into libraries that free
// buffers the program cannot reach otherwise.
#pragma once

namespace orva {

// While one of these lives, every block freed in the process (by any
// library, through free, or moved by realloc) is overwritten with zeros
// before it goes back to the heap. Outside such a scope free is the C library's own. Under the
// address sanitizer, which brings its own allocator, it does nothing.
class WipingFrees {
  public:
    WipingFrees();
    ~WipingFrees();
    WipingFrees(const WipingFrees&) = delete;
    WipingFrees& operator=(const WipingFrees&) = delete;
};

}  // namespace orva
