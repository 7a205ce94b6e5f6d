#include "toolkit/glfw_platform.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "toolkit/versions.hpp"

namespace orva::toolkit {

bool runs_on_x11() {
#if GLFW_VERSION_MAJOR > 3 || (GLFW_VERSION_MAJOR == 3 && GLFW_VERSION_MINOR >= 4)
    return glfwGetPlatform() == GLFW_PLATFORM_X11;
#else
    return true;
#endif
}

}  // namespace orva::toolkit
