#include "access/bridge_loader.hpp"

#include <dlfcn.h>

namespace orva::access {
namespace {

constexpr const char* BRIDGE_SONAME = "libatk-bridge-2.0.so.0";

Bridge loaded() {
    // RTLD_LOCAL: its symbols serve nothing else; libatk, which it needs, is
    // the one the program already has.
    void* library = ::dlopen(BRIDGE_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return {};
    }
    Bridge bridge;
    bridge.init =
        reinterpret_cast<int (*)(int*, char***)>(::dlsym(library, "atk_bridge_adaptor_init"));
    if (bridge.init == nullptr) {
        ::dlclose(library);  // nothing of it ran
        return {};
    }
    return bridge;
}

}  // namespace

const Bridge* load_bridge() {
    static const Bridge bridge = loaded();
    return bridge.init != nullptr ? &bridge : nullptr;
}

}  // namespace orva::access
