/*
 * Passes key, character and mouse button events to the sink: at once where ImGui queues input
 * itself or KeyTaps lets them through, otherwise from after_frame(), which replays what KeyTaps
 * gives back.
 */
#include "shell/key_feed.hpp"

#include <vector>

#include "toolkit/io_input.hpp"

namespace orva {

void KeyFeed::key(int key, int scancode, KeyTaps::Action action, int mods) {
    if (TOOLKIT_QUEUES_INPUT || taps_.pass(key, scancode, action, mods)) {
        sink_.key(key, scancode, action, mods);
    }
}

void KeyFeed::character(unsigned code_point) {
    if (TOOLKIT_QUEUES_INPUT || taps_.pass_character(code_point)) {
        sink_.character(code_point);
    }
}

void KeyFeed::mouse_button(int button, KeyTaps::Action action, int mods) {
    // Buttons go through the same KeyTaps as keys, with 0 for the scancode they lack; the action
    // tells the two apart.
    if (TOOLKIT_QUEUES_INPUT || taps_.pass(button, 0, action, mods)) {
        sink_.mouse_button(button, action, mods);
    }
}

bool KeyFeed::after_frame() {
    if (TOOLKIT_QUEUES_INPUT) {
        return toolkit::input_waits();
    }
    const std::vector<KeyTaps::Event> events = taps_.after_frame();
    for (const KeyTaps::Event& event : events) {
        if (event.action == KeyTaps::Action::Character) {
            // The code point is taken from taps_ rather than from the event, so each Character
            // event must take exactly one, in order.
            sink_.character(taps_.take_character());
        } else if (event.action == KeyTaps::Action::MousePress ||
                   event.action == KeyTaps::Action::MouseRelease) {
            sink_.mouse_button(event.key, event.action, event.mods);
        } else {
            sink_.key(event.key, event.scancode, event.action, event.mods);
        }
    }
    return !events.empty();
}

}  // namespace orva
