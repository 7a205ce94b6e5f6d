#include "shell/window_fill.hpp"

#include <GLFW/glfw3.h>
#include <X11/Xlib.h>

// GLFW's X11 handles, as glfw3native.h declares them (without the X extension
// headers it pulls in). GLFW's Wayland build has no such functions: weak, they
// are null there, the window gets no fill and the program still starts.
extern "C" {
[[gnu::weak]] Display* glfwGetX11Display();
[[gnu::weak]] ::Window glfwGetX11Window(GLFWwindow* window);
}

namespace orva {

void set_window_fill(GLFWwindow* window, ImU32 colour) {
    if (glfwGetX11Display == nullptr || glfwGetX11Window == nullptr) {
        return;
    }
    Display* display = glfwGetX11Display();
    const ::Window native = glfwGetX11Window(window);
    XWindowAttributes attributes;
    if (display == nullptr || native == 0 ||
        XGetWindowAttributes(display, native, &attributes) == 0) {
        return;
    }
    // The pixel value depends on the window's visual: the colormap finds it.
    XColor fill{};
    fill.red = static_cast<unsigned short>(((colour >> IM_COL32_R_SHIFT) & 0xFF) * 257);
    fill.green = static_cast<unsigned short>(((colour >> IM_COL32_G_SHIFT) & 0xFF) * 257);
    fill.blue = static_cast<unsigned short>(((colour >> IM_COL32_B_SHIFT) & 0xFF) * 257);
    fill.flags = DoRed | DoGreen | DoBlue;
    if (XAllocColor(display, attributes.colormap, &fill) != 0) {
        XSetWindowBackground(display, native, fill.pixel);
    }
}

}  // namespace orva
