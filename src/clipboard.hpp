// The clipboard as ImGui reads it in the window: a paste leaves no copy behind.
#pragma once

struct GLFWwindow;

namespace orva {

// Replaces the GLFW backend's clipboard reader (call after the backend's
// init): the text is copied into guarded storage; GLFW's own copy, which it
// would keep until the next paste, and what Xlib and XCB kept of it on the
// way are overwritten with zeros.
void read_clipboard_safely(GLFWwindow* window);

// Wipes the copy of the last paste; call after every frame, when ImGui has
// taken what it needed.
void forget_pasted_text();

}  // namespace orva
