// Keys by their ImGui names on either checked version: 1.86 asks for a key
// through the backend's key map (GetKeyIndex), 1.87 and later by the name
// itself, and renamed the keypad's Enter.
#pragma once

#include "toolkit/versions.hpp"

namespace orva {

#if IMGUI_VERSION_NUM >= 18700
inline constexpr ImGuiKey KEYPAD_ENTER = ImGuiKey_KeypadEnter;
#else
inline constexpr ImGuiKey KEYPAD_ENTER = ImGuiKey_KeyPadEnter;
#endif

// `key` went down in this frame; with `repeat`, an auto-repeat counts too.
inline bool key_pressed(ImGuiKey key, bool repeat) {
#if IMGUI_VERSION_NUM >= 18700
    return ImGui::IsKeyPressed(key, repeat);
#else
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), repeat);
#endif
}

// Enter or the keypad's Enter went down in this frame.
inline bool enter_pressed(bool repeat) {
    return key_pressed(ImGuiKey_Enter, repeat) || key_pressed(KEYPAD_ENTER, repeat);
}

}  // namespace orva
