#include "toolkit/key_taps.hpp"

#include <algorithm>
#include <utility>

namespace orva {

bool KeyTaps::pass(int key, int scancode, Action action, int mods) {
    return pass(Event{key, scancode, action, mods});
}

bool KeyTaps::pass_character(unsigned code_point) {
    if (pass(Event{0, 0, Action::Character, 0})) {
        return true;
    }
    characters_.push_back(code_point);
    return false;
}

bool KeyTaps::pass(const Event& event) {
    if (!waiting_.empty()) {
        waiting_.push_back(event);  // never ahead of an event that came before it
        return false;
    }
    if (event.action == Action::MousePress || event.action == Action::MouseRelease) {
        // As a key's: a button's second change waits for a frame to show the
        // first (a click within one frame is a press, then a release).
        const int button = -1 - event.key;
        if (std::find(changed_.begin(), changed_.end(), button) != changed_.end()) {
            waiting_.push_back(event);
            return false;
        }
        changed_.push_back(button);
        return true;
    }
    if (event.action == Action::Character) {
        // Typed right after its own key went down, the only one since the
        // last frame, a character goes in with it; after any other key went
        // down (Backspace, an arrow, Tab), the frame that shows that key
        // comes first.
        if (presses_ > 1 || (presses_ == 1 && !typing_key_)) {
            waiting_.push_back(event);
            return false;
        }
        character_given_ = true;
        return true;
    }
    if (event.action == Action::Repeat) {
        typing_key_ = true;  // a held key types again
        return true;
    }
    // A second change of a key before a frame has shown the first would undo
    // it unseen (Tab, Tab typed faster than a frame). And once a key went down
    // since the last frame, every release waits for that frame: a modifier let
    // go right after the key (Shift+Tab, Ctrl+V typed faster than a frame) is
    // still down when it sees the key. A key going down after a character
    // waits too: the frame takes its characters with the modifiers as they are
    // then, and a Ctrl already down drops them.
    const bool changed = std::find(changed_.begin(), changed_.end(), event.key) != changed_.end();
    if (changed || (event.action == Action::Release && presses_ > 0) ||
        (event.action == Action::Press && character_given_)) {
        waiting_.push_back(event);
        return false;
    }
    changed_.push_back(event.key);
    presses_ += event.action == Action::Press ? 1 : 0;
    typing_key_ = event.action == Action::Press;
    return true;
}

std::vector<KeyTaps::Event> KeyTaps::after_frame() {
    changed_.clear();
    presses_ = 0;
    typing_key_ = false;
    character_given_ = false;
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

unsigned KeyTaps::take_character() {
    if (taken_ >= characters_.size()) {
        return 0;
    }
    const unsigned code_point = std::exchange(characters_[taken_], 0u);
    if (++taken_ == characters_.size()) {
        characters_.clear();  // each one zeroed as it was taken
        taken_ = 0;
    }
    return code_point;
}

}  // namespace orva
