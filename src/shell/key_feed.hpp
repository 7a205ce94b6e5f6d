// The window's key input on its way to ImGui. With ImGui 1.86 every key event
// and typed character goes through KeyTaps, so that what one frame cannot
// show waits for the next ones, and on to a KeySink; 1.87 and later keep the
// order in their own event queue, and everything goes straight to the sink. The window's sink is
// ImGui's GLFW backend; the headless tests give one that sets ImGuiIO as that backend does, so both
// replay waiting input through this one class.
#pragma once

#include "toolkit/key_taps.hpp"

namespace orva {

class KeySink {
  public:
    virtual ~KeySink() = default;
    virtual void key(int key, int scancode, KeyTaps::Action action, int mods) = 0;
    virtual void character(unsigned code_point) = 0;
    // `action` is MousePress or MouseRelease.
    virtual void mouse_button(int button, KeyTaps::Action action, int mods) = 0;
};

class KeyFeed {
  public:
    explicit KeyFeed(KeySink& sink) : sink_(sink) {}

    // From the platform, as it arrives.
    void key(int key, int scancode, KeyTaps::Action action, int mods);
    void character(unsigned code_point);
    void mouse_button(int button, KeyTaps::Action action, int mods);
    // After a frame: gives the sink the events that waited for it. True when
    // there were any, or ImGui's own queue still holds some, so that another
    // frame shows them at once.
    [[nodiscard]] bool after_frame();

  private:
    KeySink& sink_;
    KeyTaps taps_;
};

}  // namespace orva
