// Where ImGui's GLFW backend needs help on one of the checked versions.
//
// 1.87 and later: the backend learns the pointer's place from GLFW's cursor
// callbacks alone while the pointer is over the window, and on its way back
// in takes the place it last polled outside. GLFW reports no move to the
// place where it last saw the pointer inside, so a pointer that left and came
// back there (a click, the pointer away, a click on the same field) was still
// outside for ImGui, and the click went nowhere.
//
// 1.86: the backend reads the buttons' state from GLFW in every frame, so a
// click would reach ImGui ahead of keys that wait in the key taps. Here the
// buttons are what the key feed gave, in its order.
#pragma once

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace orva::toolkit {

// Once the backend has installed its callbacks.
void help_glfw_backend(GLFWwindow* window);

// A mouse button as the key feed lets it through, to the backend.
void give_glfw_mouse_button(GLFWwindow* window, int button, int action, int mods);

// Right after the backend's NewFrame.
void after_glfw_new_frame();

}  // namespace orva::toolkit
