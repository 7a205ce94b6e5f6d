// What an assistive client (a screen reader) is told about a frame: the
// window's controls in reading order, as the sections draw them, and the
// actions such a client asked for, which the next frame serves as clicks.
//
// Plain values, filled only while a record is installed (a client is on the
// desktop's accessibility bus); without one every call here returns at once.
// The record never holds a code, a code's length or a pasted text: a code
// field is recorded by its hint. The opened configuration is the one secret it
// points at, as a view of its guarded storage, valid until the next frame.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

namespace orva {

enum class AccessRole : unsigned char {
    Heading,       // the title and the section headings
    Label,         // a line of text
    ToggleButton,  // a language toggle, checked while its language is in force
    PasswordText,  // a code field: its name is the hint, its text is never told
    PushButton,
    Expander,  // a collapsible section's header, expanded while open
    Status,    // the status area: its changes are announced
    Document,  // the opened configuration, readable text
};

// What a control's default action does; None: it has none.
enum class AccessAction : unsigned char {
    None,
    English,
    Ukrainian,
    FocusCode,
    Open,
    CreateHeader,
    FocusNewCode,
    Create,
    HowHeader,
};

struct AccessControl {
    AccessRole role = AccessRole::Label;
    AccessAction action = AccessAction::None;
    std::string_view key;          // the same control's identity from frame to frame
    std::string name;              // as the window shows it, in the frame's language
    std::string_view description;  // a tooltip's text, from the frame's Texts
    std::string_view readable;     // a Document's text: a view of guarded storage
    ImVec2 min;                    // where it is drawn, in window coordinates
    ImVec2 max;
    bool checked = false;
    bool expanded = false;
    bool focused = false;  // has the keyboard focus (or the caret)
};

struct AccessRecord {
    std::vector<AccessControl> controls;
};

// Installs the record the frame fills (nullptr: none). The frame cycle
// clears it at the start of each frame.
void set_access_record(AccessRecord* record);
AccessRecord* access_record();

// Records ImGui's last item as a control, when a record is installed; true
// when it was recorded. `focused` is read from the toolkit.
bool access_item(AccessRole role, std::string_view key, std::string_view name,
                 AccessAction action = AccessAction::None);
// The same with the checked (toggle) or expanded (header) state.
bool access_item_state(AccessRole role, std::string_view key, std::string_view name,
                       AccessAction action, bool on);

// A client asked for `action`; for a header, `open` is the state it asked for.
// Served by the next frame; nothing happens to an action no control has.
void request_access_action(AccessAction action, bool open = false);
bool access_actions_waiting();
// In the frame: whether `action` was asked for (once), and for a header the
// state asked for.
bool take_access_action(AccessAction action);
std::optional<bool> take_access_toggle(AccessAction action);
// Forgets what was asked and not served (the record went away).
void drop_access_actions();

}  // namespace orva
