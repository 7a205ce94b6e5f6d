// Process entry: the process hardened, the native window and its OpenGL
// context created; shell/window_loop runs it from there. Started as the paste
// helper, the process reads the clipboard instead (paste/helper_entry.hpp).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "app/palette.hpp"
#include "paste/helper_entry.hpp"
#include "safe/hardening.hpp"
#include "safe/sealing.hpp"
#include "shell/window_fill.hpp"
#include "shell/window_loop.hpp"
#include "shell/window_options.hpp"

namespace {

std::string g_glfw_error;

void remember_error(int, const char* description) {
    g_glfw_error = description != nullptr ? description : "unknown GLFW error";
}

// glfwInit with the standard error stream sent to /dev/null: GLFW 3.4 tries
// Wayland first, and libwayland-client prints its own complaints (a missing
// XDG_RUNTIME_DIR) there; GLFW's errors come through its error callback, and
// the one line the program writes is its own.
int init_glfw_quietly() {
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) {
        ::dup2(null, STDERR_FILENO);
    }
    const int result = glfwInit();
    if (saved >= 0 && null >= 0) {
        ::dup2(saved, STDERR_FILENO);
    }
    if (null >= 0) {
        ::close(null);
    }
    if (saved >= 0) {
        ::close(saved);
    }
    return result;
}

int fail() {
    std::fprintf(stderr, "Error: %s\n", g_glfw_error.c_str());
    return 1;
}

// The window at its size in points, with its OpenGL 3.2 core context current,
// or nullopt (the reason is in g_glfw_error).
std::optional<orva::Window> create_window() {
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    // Where windows are measured in pixels (X11), GLFW multiplies the size by
    // the content scale; where they are measured in points (Wayland), it
    // leaves it alone and the framebuffer grows instead.
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
    // Shown once its first frame is drawn (run).
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* handle = glfwCreateWindow(orva::WINDOW_WIDTH, orva::WINDOW_HEIGHT, orva::APP_TITLE,
                                          nullptr, nullptr);
    if (handle == nullptr) {
        return std::nullopt;
    }
    // Painted by the X server the moment the window is mapped, before the
    // first frame's pixels reach it.
    orva::set_window_fill(handle, orva::PANEL_FILL);
    glfwMakeContextCurrent(handle);
    glfwSwapInterval(1);

    int width = 0;
    int height = 0;
    glfwGetWindowSize(handle, &width, &height);
    orva::Window window{handle, width > 0 ? static_cast<float>(width) / orva::WINDOW_WIDTH : 1.0f};
    orva::limit_size(handle, window.units_per_point);
    return window;
}

}  // namespace

int main(int argc, char** argv) {
    // The window starts its own image again for each paste; that start reads
    // the clipboard and nothing else.
    if (orva::paste::started_as_helper(argc, argv)) {
        return orva::paste::run_helper();
    }
    // Before anything can hold a secret: no core dump, no tracing, and a
    // file-size limit makes a create fail rather than end the window.
    orva::harden_process();
    // libsodium starts once, before any safe operation; without a random
    // source it reports failure here and a create ends in CreateFailed.
    orva::crypto_init();
    glfwSetErrorCallback(remember_error);
    if (init_glfw_quietly() == GLFW_FALSE) {
        return fail();
    }
    std::optional<orva::Window> window = create_window();
    if (!window) {
        const int status = fail();
        glfwTerminate();
        return status;
    }
    orva::run_window(*window);
    glfwDestroyWindow(window->handle);
    glfwTerminate();
    return 0;
}
