#include "toolkit/glfw_platform.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "toolkit/versions.hpp"

#if !(GLFW_VERSION_MAJOR > 3 || (GLFW_VERSION_MAJOR == 3 && GLFW_VERSION_MINOR >= 4))
// Built against 3.3.8, the program may still run on 3.4 (the bundle carries
// it), which has the call: weak, it is null on 3.3.8.
extern "C" [[gnu::weak]] int glfwGetPlatform();
constexpr int GLFW_PLATFORM_X11 = 0x00060004;  // as GLFW 3.4's header has it
#endif

namespace orva::toolkit {

bool runs_on_x11() {
#if GLFW_VERSION_MAJOR > 3 || (GLFW_VERSION_MAJOR == 3 && GLFW_VERSION_MINOR >= 4)
    return glfwGetPlatform() == GLFW_PLATFORM_X11;
#else
    return glfwGetPlatform == nullptr || glfwGetPlatform() == GLFW_PLATFORM_X11;
#endif
}

}  // namespace orva::toolkit
