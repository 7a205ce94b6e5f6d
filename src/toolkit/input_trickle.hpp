// ImGui 1.87 and later take each frame's input from their event queue only as
// far as one frame can show it: they stop at a key's second change, at a key
// after a character or a mouse button. They do not stop at a modifier let go
// right after the key it modifies, so Shift+Tab or Ctrl+V typed faster than a
// frame (Shift down, Tab down, Shift up, Tab up) would reach the frame as a
// Tab with no Shift. Here every key release that follows a key going down in
// the queue waits, with all that came after it, for a frame after the one that
// takes that key: the events keep the modifier states the backend gave them
// as they came. Nothing is held on 1.86, whose key taps wait for frames
// themselves.
#pragma once

namespace orva::toolkit {

// ImGui::NewFrame, taking from the queue as much input as one frame shows.
void new_frame_key_by_key();

}  // namespace orva::toolkit
