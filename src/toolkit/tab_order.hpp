// Tab and Shift+Tab through every control of the panel in reading order, and
// Enter on a focused control doing what Space does, as on any desktop.
//
// ImGui 1.86's own Tab stops only at text fields (1.90 tabs through every
// control, in drawing order, where the panel's reading order differs: "UK" is
// drawn after "EN", to its left), and its Enter presses nothing; 1.90's Enter
// activates the focused control itself. Here each control that takes
// the keyboard focus says so right after it is drawn; a Tab pressed in a frame
// moves the focus to the next (with Shift, the previous) control of the frame
// before, wrapping at both ends, and turns on the toolkit's focus frame. A text
// field reached that way takes the caret, so typing goes in at once. Reading
// order: rows top to bottom as they are drawn, each row left to right.
//
// What outlives a frame: the controls of the last frame drawn, process-wide.
#pragma once

namespace orva {

enum class TabStop {
    Control,    // a button, a selectable, a header: Space or Enter activates it
    TextField,  // takes the caret when tabbed to
};

// At the start of a frame, inside the window the controls are drawn in and
// before any of them.
void begin_tab_order();

// Right after drawing a control that takes the keyboard focus.
void tab_stop(TabStop kind = TabStop::Control);

}  // namespace orva
