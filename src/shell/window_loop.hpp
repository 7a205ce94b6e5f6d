// The native window's life once it exists: the toolkit's backends on it, the
// input glue, fonts and style that follow its scale, and the paced frame
// loop until it is closed.
#pragma once

struct GLFWwindow;

namespace orva {

struct Window {
    GLFWwindow* handle;
    float units_per_point;  // window units per point its size was set in
};

// Sets the size limits of a window of `units_per_point` window units per point.
void limit_size(GLFWwindow* window, float units_per_point);

// Runs the window, created hidden with its GL context current, until it is
// closed. Shuts the toolkit down after.
void run_window(Window& window);

}  // namespace orva
