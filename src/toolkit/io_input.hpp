// Input handed to ImGui as its GLFW backend hands it, on either checked
// version: 1.86 reads a state per frame (io.KeysDown through the key map,
// io.KeyCtrl, io.MouseDown), 1.87 and later take events into their ordered
// queue (io.AddKeyEvent, io.AddMouseButtonEvent). The headless tests give
// their input through these; the window's goes through the GLFW backend.
#pragma once

#include "toolkit/versions.hpp"

namespace orva::toolkit {

// Key numbers as these functions take them: on 1.86 a slot of io.KeysDown,
// where map_keys_to_own_slots has put each ImGuiKey at its own number; on
// 1.87 and later an ImGuiKey.
#if IMGUI_VERSION_NUM >= 18700
inline constexpr int LEFT_SHIFT = ImGuiKey_LeftShift;
inline constexpr int LEFT_CTRL = ImGuiKey_LeftCtrl;
#else
inline constexpr int LEFT_SHIFT = 340;  // GLFW's numbers, outside ImGui's key map
inline constexpr int LEFT_CTRL = 341;
#endif

// The number of the key that types the letter `c` (a to z).
int letter_key(char c);

// 1.86: each ImGuiKey's slot in io.KeysDown is its own number. Nothing later.
void map_keys_to_own_slots();

// The key `key` (a number as above) goes down or up. The left Ctrl and Shift
// keys set Ctrl and Shift as well, as the GLFW backend derives them.
void give_key(int key, bool down);
// Ctrl or Shift alone, as a modifier state, for the keys given after it.
void give_ctrl(bool down);
void give_shift(bool down);
void give_character(unsigned code_point);
void give_mouse_pos(ImVec2 pos);
void give_mouse_button(int button, bool down);

// Whether input given to ImGui waits in its queue for a later frame (1.87
// and later trickle a frame's events over several frames); never on 1.86.
bool input_waits();

// Whether ImGui has the key down, as of the last frame.
bool key_is_down(int key);

}  // namespace orva::toolkit
