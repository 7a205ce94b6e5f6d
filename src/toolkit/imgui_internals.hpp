// The one door to Dear ImGui's internals (imgui_internal.h): only files in
// src/toolkit/ and the tests that check them include it. The names that
// changed between the checked versions are given one name here.
#pragma once

#include "toolkit/versions.hpp"

#include <imgui_internal.h>

namespace orva::toolkit {

#if IMGUI_VERSION_NUM >= 19000
inline constexpr int UNDO_STATE_COUNT = IMSTB_TEXTEDIT_UNDOSTATECOUNT;
inline constexpr int UNDO_CHAR_COUNT = IMSTB_TEXTEDIT_UNDOCHARCOUNT;
#else
inline constexpr int UNDO_STATE_COUNT = STB_TEXTEDIT_UNDOSTATECOUNT;
inline constexpr int UNDO_CHAR_COUNT = STB_TEXTEDIT_UNDOCHARCOUNT;
#endif

#if IMGUI_VERSION_NUM >= 18800
inline constexpr ImGuiNavMoveFlags NAV_MOVE_TABBING = ImGuiNavMoveFlags_IsTabbing;
#else
inline constexpr ImGuiNavMoveFlags NAV_MOVE_TABBING = ImGuiNavMoveFlags_Tabbing;
#endif

// Presses the item `id` in the next frame, as Space on its focus frame does.
inline void activate_item(ImGuiID id) {
#if IMGUI_VERSION_NUM >= 18970
    ImGui::ActivateItemByID(id);
#else
    ImGui::ActivateItem(id);
#endif
}

}  // namespace orva::toolkit
