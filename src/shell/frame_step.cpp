#include "shell/frame_step.hpp"

#include <imgui.h>

#include "paste/clipboard.hpp"
#include "toolkit/input_trickle.hpp"
#include "toolkit/window_switcher.hpp"

namespace orva {

void configure_toolkit() {
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    // An idle window is not redrawn, so a blinking caret would stop in either
    // phase; a steady one is always visible.
    io.ConfigInputTextCursorBlink = false;
}

void step_frame(SafeApp& app) {
    // Ctrl+Tab would open ImGui's window switcher, an English overlay that a
    // window with one panel has no use for.
    keep_window_switcher_closed();
    toolkit::new_frame_key_by_key();
    update(app);
    ImGui::Render();
    forget_pasted_text();
}

}  // namespace orva
