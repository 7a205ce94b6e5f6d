/*
 * Gives ImGui input in one of two ways, chosen by its version: from 1.87 on, keys, modifiers and
 * mouse go in as queued events; before that, each call overwrites a field of ImGuiIO at once. A
 * key given down and up between two frames is therefore lost on the older side, where input_waits
 * has nothing to report.
 */
#include "toolkit/io_input.hpp"

#include "toolkit/imgui_internals.hpp"

namespace orva::toolkit {

#if IMGUI_VERSION_NUM >= 18700

int letter_key(char c) {
    // Setting bit 0x20 lowers an ASCII capital, so 'C' and 'c' both give ImGuiKey_A + 2.
    return ImGuiKey_A + ((c | 0x20) - 'a');
}

void map_keys_to_own_slots() {}

void give_key(int key, bool down) {
    ImGuiIO& io = ImGui::GetIO();
    io.AddKeyEvent(static_cast<ImGuiKey>(key), down);
    // ImGui takes the modifier as an event apart from the key's own.
    if (key == LEFT_CTRL) {
        give_ctrl(down);
    } else if (key == LEFT_SHIFT) {
        give_shift(down);
    }
}

void give_ctrl(bool down) {
    ImGui::GetIO().AddKeyEvent(ImGuiMod_Ctrl, down);
}

void give_shift(bool down) {
    ImGui::GetIO().AddKeyEvent(ImGuiMod_Shift, down);
}

void give_mouse_pos(ImVec2 pos) {
    ImGui::GetIO().AddMousePosEvent(pos.x, pos.y);
}

void give_mouse_button(int button, bool down) {
    ImGui::GetIO().AddMouseButtonEvent(button, down);
}

bool key_is_down(int key) {
    return ImGui::IsKeyDown(static_cast<ImGuiKey>(key));
}

#else

int letter_key(char c) {
    return 'A' + ((c | 0x20) - 'a');  // a slot outside ImGui's key map
}

void map_keys_to_own_slots() {
    ImGuiIO& io = ImGui::GetIO();
    // The map belongs to the current context, so each new context needs its own call.
    for (int k = 0; k < ImGuiKey_COUNT; ++k) {
        io.KeyMap[k] = k;
    }
}

void give_key(int key, bool down) {
    ImGuiIO& io = ImGui::GetIO();
    // `key` indexes the array unchecked, so it must be a valid slot.
    io.KeysDown[key] = down;
    if (key == LEFT_CTRL) {
        io.KeyCtrl = down;
    } else if (key == LEFT_SHIFT) {
        io.KeyShift = down;
    }
}

void give_ctrl(bool down) {
    ImGui::GetIO().KeyCtrl = down;
}

void give_shift(bool down) {
    ImGui::GetIO().KeyShift = down;
}

void give_mouse_pos(ImVec2 pos) {
    ImGui::GetIO().MousePos = pos;
}

void give_mouse_button(int button, bool down) {
    ImGui::GetIO().MouseDown[button] = down;
}

bool key_is_down(int key) {
    return ImGui::GetIO().KeysDown[key];
}

#endif

bool input_waits() {
#if IMGUI_VERSION_NUM >= 18700
    return GImGui->InputEventsQueue.Size > 0;
#else
    return false;
#endif
}

void give_character(unsigned code_point) {
    ImGui::GetIO().AddInputCharacter(code_point);
}

}  // namespace orva::toolkit
