// The AT-SPI bridge, loaded only once accessibility is on. Linked outright it
// would bring its D-Bus client and what that needs (libatspi, libdbus-1,
// libsystemd, libgcrypt ...) into every start, screen reader or not.
#pragma once

namespace orva::access {

// The bridge's start, from the system's library by its soname (the
// dynamic linker's own search: never a file beside the program). Loaded on
// the first call and kept for the process: the bridge registers GLib types,
// which cannot be unloaded.
struct Bridge {
    int (*init)(int* argc, char*** argv) = nullptr;
    // No cleanup: the bridge, once up, stays up for the process (desktop.cpp).
};

// The bridge, or nullptr when the library or its start is missing.
const Bridge* load_bridge();

}  // namespace orva::access
