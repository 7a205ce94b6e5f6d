// The accessible objects that the AT-SPI bridge puts on the bus: the
// application, its frame and one object for each control of the last frame.
// Each answers a client from what it was last shown (set_shown); a client's
// action or focus request goes to the Owner, which queues it for a frame.
#pragma once

#include <atk/atk.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/access_record.hpp"

namespace orva::access {

class Owner {
  public:
    // The window's top-left corner on the screen; 0, 0 where the platform
    // gives windows no screen position (Wayland).
    virtual void window_origin(int& x, int& y) const = 0;
    // A client asked for `action`; `open` is the state asked of a header.
    virtual void act(AccessAction action, bool open) = 0;

  protected:
    ~Owner() = default;
};

// What one object shows. Texts are copies of what the window draws, but for
// `readable`, the view of the opened configuration's guarded storage.
struct Shown {
    AtkRole role = ATK_ROLE_UNKNOWN;
    AccessRole kind = AccessRole::Label;
    AccessAction action = AccessAction::None;
    std::string name;
    std::string description;
    std::string_view readable;
    AtkRectangle box{0, 0, 0, 0};  // in window coordinates
    bool checked = false;
    bool expanded = false;
    bool focused = false;
    bool active = false;  // the frame: the window has the keyboard focus
};

// A new object of `role` named `name` (a new reference).
AtkObject* new_accessible(Owner& owner, AtkRole role, std::string_view name);
// The frame, an accessible window.
AtkObject* new_frame(Owner& owner, std::string_view name);
// The application object: its role, name and its children (the frame).
AtkObject* new_application(Owner& owner, std::string_view name,
                           const std::vector<AtkObject*>& children);
// Whom `object` asks for the window's place and tells of actions; nullptr:
// nobody, once the state that made it is gone (an action is then refused).
void set_owner(AtkObject* object, Owner* owner);

// What `object` shows now; it tells the bridge what changed (name, states,
// text), so that a client hears of it.
void set_shown(AtkObject* object, const Shown& shown);
const Shown& shown_of(AtkObject* object);
// Forgets the view of guarded storage `object` shows, telling nobody: before
// the storage can go (a new frame's record is published, or the object goes).
void forget_readable(AtkObject* object);

// Replaces the children of `parent` (references taken), telling the bridge
// which went and which came.
void set_children(AtkObject* parent, const std::vector<AtkObject*>& children);
const std::vector<AtkObject*>& children_of(AtkObject* parent);

// The frame's size, in window coordinates, and whether the window is the
// active one (it has the keyboard focus); activation is announced.
void set_frame_place(AtkObject* frame, int width, int height, bool active);

}  // namespace orva::access
