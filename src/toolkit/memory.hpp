// ImGui's memory: every buffer the toolkit frees is wiped first.
#pragma once

#include <imgui.h>

namespace orva {

// Routes ImGui's allocations through a free that overwrites each buffer with
// zeros before it goes back to the heap (ImGui's text buffers, the pasted
// text, the typed characters). Sets them on the first call only, so a thread
// that already allocates through them never sees them change.
void install_toolkit_allocator();

// Installs the allocator, then creates the context, with an atlas of its own
// or with `fonts`, which must outlive it. Every context of the process must be
// made here: a buffer is freed by the same functions that allocated it.
ImGuiContext* create_imgui_context(ImFontAtlas* fonts = nullptr);

}  // namespace orva
