// The toolkit's set-up and one frame of it, as the window runs them and the
// headless tests run them: everything between the backends' own new frame and
// the drawing of the frame's lists.
#pragma once

#include "frame/frame.hpp"

namespace orva {

// The current context's options: no settings or log file, keyboard
// navigation, a steady caret.
void configure_toolkit();

// One frame of the whole window: NewFrame, update, Render, then the pasted
// text is wiped. Call it once the backends have started their frame.
void step_frame(SafeApp& app);

}  // namespace orva
