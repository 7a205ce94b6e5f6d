// Reading the screen: a window's pixels as the X server holds them.
#pragma once

#include "pixels.hpp"
#include "x_server.hpp"

namespace orva::e2e {

// The window's contents, an empty image when it has no size (or is gone).
Image grab(XServer& x, unsigned long window);

}  // namespace orva::e2e
