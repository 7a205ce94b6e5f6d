/*
 * Clears what would open the switcher: its configured key chords, or the Tab state while Ctrl is
 * down.
 */
#include "toolkit/window_switcher.hpp"

#include "toolkit/imgui_internals.hpp"

namespace orva {

void keep_window_switcher_closed() {
    ImGuiContext& g = *GImGui;
#if IMGUI_VERSION_NUM >= 18700
    g.ConfigNavWindowingKeyNext = 0;
    g.ConfigNavWindowingKeyPrev = 0;
#else
    if (g.IO.KeyCtrl) {
        g.IO.KeysDown[g.IO.KeyMap[ImGuiKey_Tab]] = false;
    }
#endif
}

}  // namespace orva
