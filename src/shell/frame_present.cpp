#include "shell/frame_present.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <X11/Xlib.h>

// GLFW's X11 and GLX handles, as glfw3native.h declares them (without the
// headers it pulls in). Weak: GLFW's Wayland build has none, and there every
// frame is swapped.
extern "C" {
[[gnu::weak]] Display* glfwGetX11Display();
[[gnu::weak]] XID glfwGetGLXWindow(GLFWwindow* window);
}

namespace orva {

FramePresenter::FramePresenter(GLFWwindow* window) : window_(window) {
    if (glfwGetX11Display == nullptr || glfwGetGLXWindow == nullptr ||
        glfwExtensionSupported("GLX_MESA_copy_sub_buffer") == GLFW_FALSE) {
        return;
    }
    display_ = glfwGetX11Display();
    drawable_ = glfwGetGLXWindow(window);
    if (display_ == nullptr || drawable_ == 0) {
        return;
    }
    copy_ = reinterpret_cast<CopySubBuffer>(glfwGetProcAddress("glXCopySubBufferMESA"));
}

void FramePresenter::present(const PixelRect& region, int width, int height) {
    if (region.empty()) {
        return;  // a window without pixels (minimised): nothing to copy, and X refuses it
    }
    if (copy_ == nullptr || lost_ || width != width_ || height != height_) {
        swap();
        width_ = width;
        height_ = height;
        return;
    }
    // GLX counts rows from the bottom; the copy flushes the GL commands first.
    copy_(display_, drawable_, region.x, height - (region.y + region.height), region.width,
          region.height);
    kept_ = true;
}

void FramePresenter::swap() {
    glfwSwapBuffers(window_);
    kept_ = false;
    lost_ = false;
}

}  // namespace orva
