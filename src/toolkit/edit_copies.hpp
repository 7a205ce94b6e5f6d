// What the program does about ImGui's own copies of a code: while a code field
// is being edited the toolkit holds its text three times (UTF-16, UTF-8, the
// text at activation), keeps an undo record of what was erased and a queue of
// the characters typed; none of them is the program's guarded storage.
#pragma once

#include <imgui.h>

#include "safe/secret.hpp"

namespace orva {

// After the code field `field`, bound to `code`: wipes what its edits left
// behind each terminator of the toolkit's buffers, replaces the text at
// activation with the current one (so that Escape restores nothing that was
// erased), forgets the undo record, and locks the pages that hold the text.
void scrub_edit_copies(ImGuiID field, const SecretText& code);

// Wipes what the toolkit keeps of a code once no code field is being edited
// (its edit buffers, whose pages it unlocks, its undo record) and the
// characters typed in this frame.
// Call once per frame, after the last field.
void forget_edit_copies();

}  // namespace orva
