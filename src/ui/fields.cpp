#include "ui/fields.hpp"

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "probe.hpp"
#include "style.hpp"

namespace orva {

float code_field_height() {
    return ImGui::GetFontSize() + 2.0f * pt(6.0f);
}

void code_field(std::string_view probe_name, const char* id, std::string_view hint,
                std::string& code) {
    const std::string hint_text(hint);  // ImGui wants a terminated string
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(pt(8.0f), pt(6.0f)));
    ImGui::SetNextItemWidth(pt(CODE_FIELD_WIDTH));
    ImGui::InputTextWithHint(id, hint_text.c_str(), &code, ImGuiInputTextFlags_Password);
    ImGui::PopStyleVar();
    probe_item(probe_name, hint_text, 0, ImGui::IsItemActive());
}

CodeRow::CodeRow()
    : field_height_(code_field_height()),
      button_height_(frame_height(ImGui::GetStyle().FramePadding.y)),
      row_(field_height_ > button_height_ ? field_height_ : button_height_) {}

bool button(std::string_view caption, const char* id) {
    const std::string label = std::string(caption) + "###" + id;
    bool clicked = ImGui::Button(label.c_str());
    // ImGui's keyboard navigation activates a focused button with Space; Enter
    // (and keypad Enter) do the same here, as users expect of a button. Like
    // ImGui's own activation, only while the keyboard focus is shown: a button
    // that was merely clicked with the mouse does not take Enter.
    if (!clicked && ImGui::IsItemFocused() && ImGui::GetActiveID() == 0 &&
        !GImGui->NavDisableHighlight) {
        clicked = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                  ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
    }
    return clicked;
}

}  // namespace orva
