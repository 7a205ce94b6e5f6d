// The frame loop's wait between frames, for the window's events and, while
// the session has one, the accessibility bus's, in one poll: a client's query
// is answered while the window is idle, and nothing wakes when nothing comes.
#pragma once

#include "access/desktop.hpp"

struct GLFWwindow;

namespace orva {

// Waits `seconds` at most for an event of the window or the bus, serves
// the bus, then takes the window's events (GLFW's callbacks run).
void wait_for_events(access::Desktop& desktop, double seconds);

// The window's place for the bus: its corner on the screen where the
// platform tells it, and its size in window coordinates.
access::WindowPlace window_place(GLFWwindow* window);

}  // namespace orva
