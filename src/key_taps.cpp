#include "key_taps.hpp"

#include <algorithm>

namespace orva {

bool KeyTaps::pass(int key, int scancode, Action action, int mods) {
    return pass(Event{key, scancode, action, mods});
}

bool KeyTaps::pass(const Event& event) {
    if (!waiting_.empty()) {
        waiting_.push_back(event);  // never ahead of an event that came before it
        return false;
    }
    if (event.action == Action::Repeat) {
        return true;
    }
    // A second change of a key before a frame has shown the first would undo
    // it unseen (Tab, Tab typed faster than a frame). And once a key went down
    // since the last frame, every release waits for that frame: a modifier let
    // go right after the key (Shift+Tab, Ctrl+V typed faster than a frame) is
    // still down when it sees the key.
    const bool changed = std::find(changed_.begin(), changed_.end(), event.key) != changed_.end();
    if (changed || (event.action == Action::Release && pressed_)) {
        waiting_.push_back(event);
        return false;
    }
    changed_.push_back(event.key);
    pressed_ = pressed_ || event.action == Action::Press;
    return true;
}

std::vector<KeyTaps::Event> KeyTaps::after_frame() {
    changed_.clear();
    pressed_ = false;
    std::vector<Event> waited;
    waited.swap(waiting_);
    std::vector<Event> now;
    for (const Event& event : waited) {
        if (pass(event)) {
            now.push_back(event);
        }
    }
    return now;
}

}  // namespace orva
