// The AT-SPI bridge, loaded only once accessibility is on. Linked outright it
// would bring its D-Bus client and what that needs (libatspi, libdbus-1,
// libsystemd, libgcrypt ...) into every start, screen reader or not.
#pragma once

namespace orva::access {

// The bridge's two calls, from the system's library by its soname (the
// dynamic linker's own search: never a file beside the program). Loaded on
// the first call and kept for the process: the bridge registers GLib types,
// which cannot be unloaded.
struct Bridge {
    int (*init)(int* argc, char*** argv) = nullptr;
    void (*cleanup)() = nullptr;
};

// The bridge, or nullptr when the library or one of its calls is missing.
const Bridge* load_bridge();

}  // namespace orva::access
