// The frame cycle: the start state and one frame of the whole window.
//
// What outlives a frame: `SafeApp` (state.hpp), which the shell owns, and what
// the toolkit remembers itself (keyboard focus, open collapsible sections).
// Beside them, process-wide and each in the one file that owns it:
//   - the style's scale and the loaded fonts (style.cpp, fonts), rebuilt when
//     the display's scale changes;
//   - the last pasted text (clipboard.cpp), wiped after the frame that used it;
//   - the key releases held over to the next frame (key_taps, in the shell);
//   - the controls of the last frame, where Tab moves the focus (tab_order);
//   - the item probe of the tests and the benchmark (probe.cpp), off otherwise.
#pragma once

#include "state.hpp"

namespace orva {

// Installs the style at `scale` pixels per point and returns the start state:
// empty codes, Idle, Ukrainian.
SafeApp create_app(float scale);

// One frame: draws the whole window from `app` into the current ImGui frame
// (between ImGui::NewFrame and ImGui::Render).
void update(SafeApp& app);

// Frames the shell lays out, undrawn, before it reads any input: the first
// asks for the caret in the access-code field, the second puts it there. The
// first frame on screen then has it, and the first key typed goes into the
// field (ImGui ignores characters in the frame that activates a field).
inline constexpr int LAYOUT_FRAMES = 2;

// Whether an idle window is out of date: the vault indicator of the last frame
// drawn disagrees with the file system now.
bool vault_indicator_outdated(const SafeApp& app);

}  // namespace orva
