// The frame loop's wait between frames, for the window's events and, while
// the session has one, the accessibility bus's, in one poll: a client's query
// is answered while the window is idle, and nothing wakes when nothing comes.
#pragma once

#include "access/desktop.hpp"

struct GLFWwindow;

namespace orva {

// Whether the wait can poll a descriptor of the program's own beside the
// window's: on X11 the display's connection is one; GLFW's other platforms
// wait on their own.
bool waits_on_descriptors();

// Waits `seconds` at most (infinity: no limit) for an event of the window,
// of the bus, or for `watched` to turn readable (-1: none; it is polled only
// where waits_on_descriptors()), serves the bus, then takes the window's
// events (GLFW's callbacks run).
void wait_for_events(access::Desktop& desktop, int watched, double seconds);

// The window's place for the bus: its corner on the screen where the
// platform tells it, and its size in window coordinates.
access::WindowPlace window_place(GLFWwindow* window);

}  // namespace orva
