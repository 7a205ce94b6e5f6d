// The clipboard as ImGui reads it in the window: a paste that always ends,
// and leaves no copy behind.
#pragma once

struct GLFWwindow;

namespace orva {

// Replaces the GLFW backend's clipboard reader (call after the backend's
// init). The selection is read by the paste helper, the program's own image
// started again, on the display the window is on, and taken straight into
// guarded storage; a paste that takes longer than two seconds pastes nothing.
// With no X display (GLFW's Wayland build in a Wayland session) nothing is
// pasted. A helper that cannot be started is said once on standard error.
void read_clipboard_safely(GLFWwindow* window);

// Wipes the copy of the last paste; call after every frame, when ImGui has
// taken what it needed.
void forget_pasted_text();

// After every frame, once the key feed has handed on what waited: whether
// input still waits for later frames. Ctrl+V presses that came while a paste
// waited for a silent owner reach the frames after it, one a frame; they
// paste nothing, at once, until the window has caught up with its input, so
// that one silent owner costs one wait, not one per press.
void after_frame_input(bool input_waits);

}  // namespace orva
