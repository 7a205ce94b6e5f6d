#include "paste/clipboard.hpp"

#include <imgui.h>

#include <cstdio>

#include "paste/helper_process.hpp"
#include "paste/protocol.hpp"
#include "safe/secret.hpp"
#include "toolkit/glfw_platform.hpp"

namespace orva {
namespace {

SecretText g_pasted;

// Whether pastes wait for the owner again after one that timed out.
enum class Gate {
    Open,
    TimedOut,  // in this frame: what came meanwhile is not polled yet
    CatchingUp,
};
Gate g_gate = Gate::Open;

void tell_helper_not_started() {
    static bool told = false;
    if (!told) {
        told = true;
        std::fputs(
            "orva: paste is unavailable: the program could not start its own file "
            "again as the paste helper (/proc/self/exe)\n",
            stderr);
    }
}

const char* read_clipboard(void*) {
    g_pasted.clear();
    if (g_gate != Gate::Open) {
        return nullptr;
    }
    switch (paste_through_helper(OWN_IMAGE, paste::TIME_LIMIT, g_pasted)) {
        case PasteOutcome::Pasted:
            return g_pasted.c_str();
        case PasteOutcome::TimedOut:
            g_gate = Gate::TimedOut;
            break;
        case PasteOutcome::NotStarted:
            tell_helper_not_started();
            break;
        case PasteOutcome::Nothing:
        case PasteOutcome::Unavailable:
            break;
    }
    return nullptr;
}

const char* paste_nothing(void*) {
    return nullptr;
}

}  // namespace

// The window is on the display DISPLAY names, the one the helper opens. The
// backend's writer stays, and needs the window as its user data.
void read_clipboard_safely(GLFWwindow* window) {
    ImGuiIO& io = ImGui::GetIO();
    io.ClipboardUserData = window;
    // The helper reads an X11 selection: a window on Wayland pastes nothing.
    io.GetClipboardTextFn = toolkit::runs_on_x11() ? read_clipboard : paste_nothing;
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

// What came during the wait is polled before the next frame; the key taps
// hand it on over the frames after, and the window has caught up once no
// input waits after a frame that followed that poll.
void after_frame_input(bool input_waits) {
    if (g_gate == Gate::TimedOut) {
        g_gate = Gate::CatchingUp;
    } else if (g_gate == Gate::CatchingUp && !input_waits) {
        g_gate = Gate::Open;
    }
}

}  // namespace orva
