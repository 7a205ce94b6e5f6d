// The clipboard as ImGui reads it in the window: a paste that always ends,
// and leaves no copy behind.
#pragma once

struct GLFWwindow;

namespace orva {

// Replaces the GLFW backend's clipboard reader (call after the backend's
// init). The selection is read by the paste helper beside the program, on the
// display the window is on, and taken straight into guarded storage; a paste
// that takes longer than two seconds pastes nothing. With no X display (GLFW's
// Wayland build in a Wayland session) nothing is pasted.
void read_clipboard_safely(GLFWwindow* window);

// Wipes the copy of the last paste; call after every frame, when ImGui has
// taken what it needed.
void forget_pasted_text();

}  // namespace orva
