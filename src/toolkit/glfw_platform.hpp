// The window system GLFW runs the window on. GLFW 3.4 picks it itself at
// start (Wayland in a Wayland session, X11 elsewhere); GLFW 3.3.8 has X11
// alone.
#pragma once

namespace orva::toolkit {

// After glfwInit.
bool runs_on_x11();

}  // namespace orva::toolkit
