// The frame cycle: the start state and one frame of the whole window.
//
// What outlives a frame: `SafeApp` (state.hpp), which the shell owns, and what
// the toolkit remembers itself (keyboard focus, open collapsible sections, the
// edit state of the field being edited). Beside them, process-wide and each
// in the one file that owns it:
//   - libsodium, set up once for the guarded heap (safe/secret.cpp); each
//     guarded block belongs to the SecretText or SecretBytes that holds it;
//   - the counter in the names of the safe's temporary files
//     (safe/vault_writer.cpp);
//   - the style's scale (style.cpp) and the loaded fonts (font_atlas.cpp), rebuilt
//     when the display's scale changes, with the font files' bytes and the
//     glyph ranges they are built from, kept for the whole run, and whether
//     the missing-Cyrillic line was printed (font_plan.cpp);
//   - the last pasted text (clipboard.cpp), wiped by the shell after every frame;
//   - the paste helper's path, read once from /proc/self/exe (clipboard.cpp);
//   - in the shell (shell/window_loop.cpp): the scale last followed (its ScaleFollower), the
//     key events and characters that wait for the next frames (its KeyFeed), the frame pacer,
//     the digest of the picture on screen (FramePicture), the count of window
//     events, whether the display moved or the picture was lost since the
//     last frame drawn; GLFW's last error (main.cpp);
//   - the controls of the last frame, where Tab moves the focus (tab_order);
//   - the characters typed in the frame in which a code field took the caret,
//     held for it until the next frame (typed_characters.cpp);
//   - what the last scrub of ImGui's edit buffers left and which of their
//     pages are locked (edit_copies.cpp);
//   - the splitter that draws beneath the fields and the language toggles
//     (selection.cpp), whose storage holds draw commands and indices only;
//   - the item probe of the tests and the benchmark (probe.cpp), off otherwise.
#pragma once

#include "app/state.hpp"

namespace orva {

// Installs the style at `scale` window units per point and returns the start state:
// empty codes, Idle, Ukrainian.
[[nodiscard]] SafeApp create_app(float scale);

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
[[nodiscard]] bool vault_indicator_outdated(const SafeApp& app);

}  // namespace orva
