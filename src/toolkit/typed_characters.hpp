// ImGui drops the characters typed in the frame in which a text field takes
// the caret from the keyboard (tabbed to), so what was typed right after a
// Tab would be lost. The queue is copied before each code field, in secret
// storage; when the field has just taken the caret, the copy is put back at
// the head of the queue in the next frame, ahead of anything typed since, for
// the field.
#pragma once

#include <imgui.h>

namespace orva {

// Before a code field: the characters held from the frame before go back into
// the queue, and the queue is copied.
void copy_typed_characters();

// Right after the code field `field`: where it has just taken the caret and its
// text did not change, it dropped what was copied, which is held for the next
// frame (taking the caret by a click, it keeps them; entered by Space on its
// focus frame, what it dropped is that Space's character and stays dropped).
void hold_dropped_characters(ImGuiID field);

}  // namespace orva
