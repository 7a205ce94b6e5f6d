#include "shell/bus_wait.hpp"

#include <GLFW/glfw3.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <climits>
#include <cmath>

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

// GLFW takes a finite time-out only.
void glfw_wait(double seconds) {
    if (std::isinf(seconds)) {
        glfwWaitEvents();
    } else {
        glfwWaitEventsTimeout(seconds);
    }
}

// A poll's time-out for `seconds`, in whole milliseconds rounded up; -1 (no
// limit) for infinity.
int poll_timeout_ms(double seconds) {
    if (std::isinf(seconds)) {
        return -1;
    }
    const double ms = std::ceil(seconds * 1000.0);
    return ms >= static_cast<double>(INT_MAX) ? INT_MAX : ms <= 0.0 ? 0 : static_cast<int>(ms);
}

}  // namespace

bool waits_on_descriptors() {
    return x11_display() != nullptr;
}

void wait_for_events(access::Desktop& desktop, int watched, double seconds) {
    Display* display = x11_display();
    if (display == nullptr) {
        // GLFW waits on descriptors of its own; while a client may listen the
        // wait ends often enough to serve the bus.
        glfw_wait(desktop.active() ? std::min(seconds, BUS_SERVICE_SECONDS) : seconds);
        desktop.serve();
        return;
    }
    if (!desktop.watching() && watched < 0) {
        glfw_wait(seconds);
        return;
    }
    // Events Xlib has already read would not wake a poll of its socket.
    if (XPending(display) != 0) {
        desktop.serve();
    } else if (desktop.watching()) {
        desktop.wait(ConnectionNumber(display), watched, poll_timeout_ms(seconds));
    } else {
        pollfd fds[] = {{ConnectionNumber(display), POLLIN, 0}, {watched, POLLIN, 0}};
        ::poll(fds, 2, poll_timeout_ms(seconds));  // an interrupted poll ends the wait early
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
