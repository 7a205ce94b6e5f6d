#include "key_taps.hpp"

#include <algorithm>

namespace orva {

bool KeyTaps::pass(int key, int scancode, Action action, int mods) {
    const bool pressed_now = std::find(pressed_.begin(), pressed_.end(), key) != pressed_.end();
    if (action == Action::Press) {
        // Down again: a release still held over would leave it up.
        std::erase_if(held_, [&](const Release& held) { return held.key == key; });
        if (!pressed_now) {
            pressed_.push_back(key);
        }
    } else if (action == Action::Release && !pressed_.empty()) {
        // Once a key went down since the last frame, every release waits for
        // that frame: a modifier let go right after the key (Shift+Tab,
        // Ctrl+V typed faster than a frame) is still down when it sees the key.
        held_.push_back({key, scancode, mods});
        return false;
    }
    return true;
}

std::vector<KeyTaps::Release> KeyTaps::after_frame() {
    pressed_.clear();
    std::vector<Release> released;
    released.swap(held_);
    return released;
}

}  // namespace orva
