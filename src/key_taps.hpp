// ImGui 1.86 reads the keys' state once per frame, so a key pressed and
// released between two frames (a quick tap, or any tap during the frame that
// derives a key) would never be seen down. KeyTaps holds such a release over
// to the frame after the one that sees the press, and with it the releases of
// the keys held with it (a modifier let go right after the key it modifies).
#pragma once

#include <vector>

namespace orva {

class KeyTaps {
  public:
    enum class Action { Press, Release, Repeat };
    struct Release {
        int key;
        int scancode;
        int mods;
    };

    // Whether the event goes to ImGui now; a release while any key was
    // pressed since the last frame is kept instead.
    bool pass(int key, int scancode, Action action, int mods);
    // After a frame: the releases kept back, to hand to ImGui now.
    std::vector<Release> after_frame();

  private:
    std::vector<int> pressed_;   // keys pressed since the last frame
    std::vector<Release> held_;  // in the order they came
};

}  // namespace orva
