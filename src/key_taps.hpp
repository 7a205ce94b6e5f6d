// ImGui 1.86 reads the keys' state once per frame, so a key pressed and
// released between two frames (a quick tap, or any tap during the frame that
// derives a key) would never be seen down, and a key tapped twice between two
// frames would be seen down once. KeyTaps lets a key's events through to
// ImGui only as far as one frame can show them: a key's second change before
// a frame has shown its first, and a release after any key went down since
// the last frame (a modifier let go right after the key it modifies), wait,
// with every key event after them, for the frames after it.
#pragma once

#include <vector>

namespace orva {

class KeyTaps {
  public:
    enum class Action { Press, Release, Repeat };
    struct Event {
        int key;
        int scancode;
        Action action;
        int mods;
    };

    // Whether the event goes to ImGui now; otherwise it waits for a later
    // frame.
    bool pass(int key, int scancode, Action action, int mods);
    // After a frame: the waiting events that go to ImGui now, in the order
    // they came. Others may wait for the frame after the next; the list is
    // not empty while any waited.
    std::vector<Event> after_frame();

  private:
    bool pass(const Event& event);

    std::vector<int> changed_;    // keys given to ImGui since the last frame
    bool pressed_ = false;        // a key went down since the last frame
    std::vector<Event> waiting_;  // in the order they came
};

}  // namespace orva
