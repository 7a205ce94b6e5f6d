#include "paste/clipboard.hpp"

#include <imgui.h>

#include <filesystem>
#include <optional>
#include <string>

#include "paste/helper_process.hpp"
#include "paste/protocol.hpp"
#include "safe/program_folder.hpp"
#include "safe/secret.hpp"

namespace orva {
namespace {

// The helper lies beside the program: build/orva-paste, or in the folder of
// the bundle. Empty when the program's own path cannot be read.
const std::string& helper_path() {
    static const std::string path = [] {
        const std::optional<std::filesystem::path> folder = program_folder();
        return folder ? (*folder / "orva-paste").string() : std::string();
    }();
    return path;
}

SecretText g_pasted;

const char* read_clipboard(void*) {
    g_pasted.clear();
    const std::string& helper = helper_path();
    if (helper.empty() ||
        paste_through_helper(helper.c_str(), paste::TIME_LIMIT, g_pasted) != PasteOutcome::Pasted) {
        return nullptr;
    }
    return g_pasted.c_str();
}

}  // namespace

// The window is on the display DISPLAY names, the one the helper opens. The
// backend's writer stays, and needs the window as its user data.
void read_clipboard_safely(GLFWwindow* window) {
    ImGuiIO& io = ImGui::GetIO();
    io.ClipboardUserData = window;
    io.GetClipboardTextFn = read_clipboard;
}

// The storage keeps the size of the largest paste, and clear() wipes all of
// it: an empty copy already holds zeros (a failed paste clears it, a settled
// text is zero behind its end), so only a paste taken in this frame is wiped,
// not a mebibyte in every later frame.
void forget_pasted_text() {
    if (!g_pasted.empty()) {
        g_pasted.clear();
    }
}

}  // namespace orva
