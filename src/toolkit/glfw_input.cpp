/*
 * Fills gaps between GLFW and ImGui's GLFW backend, with different code on each side of ImGui
 * 1.87. From 1.87 on, a cursor callback sends the pointer's place along with its entry; before
 * that, button events gather in `buttons` and overwrite io.MouseDown once per frame.
 */
#include "toolkit/glfw_input.hpp"

#include <backends/imgui_impl_glfw.h>

#include <array>

#include "toolkit/versions.hpp"

namespace orva::toolkit {
namespace {

#if IMGUI_VERSION_NUM >= 18700

void on_cursor_enter(GLFWwindow* window, int entered) {
    // The backend goes first, as it may bring back an older place; the one asked of GLFW must come
    // after it.
    ImGui_ImplGlfw_CursorEnterCallback(window, entered);
    if (entered != 0) {
        double x = 0.0;
        double y = 0.0;
        glfwGetCursorPos(window, &x, &y);
        ImGui_ImplGlfw_CursorPosCallback(window, x, y);
    }
}

#else

// The buttons as the key feed gave them: down now, and pressed since the
// last frame (a click within one frame still shows down for one).
struct Buttons {
    std::array<bool, ImGuiMouseButton_COUNT> down{};
    std::array<bool, ImGuiMouseButton_COUNT> pressed{};
};
Buttons buttons;

#endif

}  // namespace

void help_glfw_backend([[maybe_unused]] GLFWwindow* window) {
#if IMGUI_VERSION_NUM >= 18700
    glfwSetCursorEnterCallback(window, on_cursor_enter);
#endif
}

void give_glfw_mouse_button(GLFWwindow* window, int button, int action, int mods) {
#if IMGUI_VERSION_NUM < 18700
    if (button >= 0 && button < ImGuiMouseButton_COUNT) {
        buttons.down[static_cast<std::size_t>(button)] = action == GLFW_PRESS;
        // A press and release before one frame leave `down` false and `pressed` true: that frame
        // sees the button down, the next sees it up.
        buttons.pressed[static_cast<std::size_t>(button)] |= action == GLFW_PRESS;
    }
#endif
    ImGui_ImplGlfw_MouseButtonCallback(window, button, action, mods);
}

void after_glfw_new_frame() {
#if IMGUI_VERSION_NUM < 18700
    ImGuiIO& io = ImGui::GetIO();
    for (std::size_t i = 0; i < buttons.down.size(); ++i) {
        io.MouseDown[i] = buttons.down[i] || buttons.pressed[i];
        buttons.pressed[i] = false;
    }
#endif
}

}  // namespace orva::toolkit
