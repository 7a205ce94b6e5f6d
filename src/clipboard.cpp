#include "clipboard.hpp"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <sodium.h>

#include <cstring>

#include "safe/secret.hpp"

namespace orva {
namespace {

SecretText g_pasted;

const char* read_clipboard(void* user_data) {
    g_pasted.clear();
    const char* text = glfwGetClipboardString(static_cast<GLFWwindow*>(user_data));
    if (text == nullptr) {
        return nullptr;
    }
    g_pasted.assign(text);
    // The string is GLFW's heap copy of the selection, which it frees on the
    // next request; a pasted code must not wait there until then.
    sodium_memzero(const_cast<char*>(text), std::strlen(text));
    return g_pasted.c_str();
}

}  // namespace

void read_clipboard_safely(GLFWwindow* window) {
    ImGuiIO& io = ImGui::GetIO();
    io.ClipboardUserData = window;
    io.GetClipboardTextFn = read_clipboard;
}

void forget_pasted_text() {
    g_pasted.clear();
}

}  // namespace orva
