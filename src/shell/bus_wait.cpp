#include "shell/bus_wait.hpp"

#include <GLFW/glfw3.h>
#include <X11/Xlib.h>

#include <algorithm>

// GLFW's X11 display, as glfw3native.h declares it; null (weak) in a GLFW
// built without X11.
extern "C" {
[[gnu::weak]] Display* glfwGetX11Display();
}

namespace orva {
namespace {

// Where the window's events cannot be polled beside the bus's (not X11),
// a wait while a client is on ends this often to serve the bus.
constexpr double BUS_SERVICE_SECONDS = 0.05;

Display* x11_display() {
    // GLFW 3.4 runs on X11 or Wayland from one library: only X11 has a display.
#if GLFW_VERSION_MAJOR > 3 || (GLFW_VERSION_MAJOR == 3 && GLFW_VERSION_MINOR >= 4)
    if (glfwGetPlatform() != GLFW_PLATFORM_X11) {
        return nullptr;
    }
#endif
    return glfwGetX11Display != nullptr ? glfwGetX11Display() : nullptr;
}

}  // namespace

void wait_for_events(access::Desktop& desktop, double seconds) {
    if (!desktop.watching()) {
        glfwWaitEventsTimeout(seconds);
        return;
    }
    Display* display = x11_display();
    if (display == nullptr) {
        glfwWaitEventsTimeout(desktop.active() ? std::min(seconds, BUS_SERVICE_SECONDS) : seconds);
        desktop.serve();
        return;
    }
    // Events Xlib has already read would not wake a poll of its socket.
    if (XPending(display) == 0) {
        desktop.wait(ConnectionNumber(display), seconds);
    } else {
        desktop.serve();
    }
    glfwPollEvents();
}

access::WindowPlace window_place(GLFWwindow* window) {
    access::WindowPlace place;
    if (x11_display() != nullptr) {
        glfwGetWindowPos(window, &place.x, &place.y);
    }
    glfwGetWindowSize(window, &place.width, &place.height);
    place.focused = glfwGetWindowAttrib(window, GLFW_FOCUSED) == GLFW_TRUE;
    return place;
}

}  // namespace orva
