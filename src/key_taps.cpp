#include "key_taps.hpp"

#include <algorithm>

namespace orva {

bool KeyTaps::pass(int key, int scancode, Action action, int mods) {
    const bool pressed_now = std::find(pressed_.begin(), pressed_.end(), key) != pressed_.end();
    if (action == Action::Press && !pressed_now) {
        pressed_.push_back(key);
    } else if (action == Action::Release && pressed_now) {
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
