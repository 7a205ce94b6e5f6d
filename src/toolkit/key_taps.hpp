// ImGui 1.86 reads the keys' state once per frame, so a key pressed and
// released between two frames (a quick tap, or any tap during the frame that
// derives a key) would never be seen down, and a key tapped twice between two
// frames would be seen down once. And within a frame it takes the typed
// characters before the keys, so "ab", Backspace, "c" typed faster than a
// frame would give "ab" where "ac" was typed. KeyTaps lets key events and
// characters through to ImGui only as far as one frame can show them: a key's
// second change before a frame has shown its first, a release after any key
// went down since the last frame (a modifier let go right after the key it
// modifies), a character after a key went down since the last frame (other
// than the one key that typed it), and a key going down after a character (a
// Ctrl already down in the frame would drop it), wait, with every event after
// them, for the frames after it. A mouse button waits behind whatever waits, so
// that a click never overtakes what was typed before it. Waiting characters are
// kept in secret storage: they may be a code's.
#pragma once

#include <cstddef>
#include <vector>

#include "safe/secret.hpp"

namespace orva {

class KeyTaps {
  public:
    enum class Action { Press, Release, Repeat, Character, MousePress, MouseRelease };
    // A key event, a typed character (Character), whose code point is taken
    // with take_character() when it goes to ImGui, or a mouse button's
    // (MousePress, MouseRelease: `key` is the button).
    struct Event {
        int key;
        int scancode;
        Action action;
        int mods;
    };

    // Whether the event goes to ImGui now; otherwise it waits for a later
    // frame.
    bool pass(int key, int scancode, Action action, int mods);
    bool pass_character(unsigned code_point);
    // After a frame: the waiting events that go to ImGui now, in the order
    // they came. Others may wait for the frame after the next; the list is
    // not empty while any waited.
    std::vector<Event> after_frame();
    // The code point of the next Character event after_frame gave, in order.
    unsigned take_character();

  private:
    bool pass(const Event& event);

    std::vector<int> changed_;      // keys given to ImGui since the last frame
    int presses_ = 0;               // keys that went down since the last frame
    bool typing_key_ = false;       // the last key event given to ImGui was one going down
    bool character_given_ = false;  // a character went to ImGui since the last frame
    std::vector<Event> waiting_;    // in the order they came
    // The code points of the waiting characters and of those given but not
    // taken yet, in order; `taken_` of them are taken.
    std::vector<unsigned, SecretAllocator<unsigned>> characters_;
    std::size_t taken_ = 0;
};

}  // namespace orva
