// The colour the window system paints the window with before the program
// draws into it: on mapping, and where a resize or an uncovering exposes
// more of it. Without it an X window shows black (or whatever lay beneath)
// until its first frame lands.
#pragma once

#include <imgui.h>

struct GLFWwindow;

namespace orva {

// Sets the native window's background to `colour` (opaque, as ImGui packs
// it). Does nothing where the window is not an X11 window.
void set_window_fill(GLFWwindow* window, ImU32 colour);

}  // namespace orva
