/*
 * Draws the masked code field and the captioned button, and works out the heights that centre them
 * in one row. ImGui edits the SecretText's own buffer, while on_field_event filters characters and
 * supplies a new buffer when the text outgrows it. The steps around the input call depend on their
 * order: typed characters are copied before it, then held, settled and scrubbed after it.
 */
#include "ui/fields.hpp"

#include <imgui.h>

#include <string>

#include "app/palette.hpp"
#include "app/probe.hpp"
#include "app/style.hpp"
#include "toolkit/edit_copies.hpp"
#include "toolkit/items.hpp"
#include "toolkit/selection.hpp"
#include "toolkit/tab_order.hpp"
#include "toolkit/typed_characters.hpp"

namespace orva {

// The 6 points match the vertical padding pushed in code_field; change both together or the row is
// centred wrongly.
float code_field_height() {
    return ImGui::GetFontSize() + 2.0f * pt(6.0f);
}

namespace {

// Room for a typical code before the field's storage first has to grow.
constexpr std::size_t INITIAL_CAPACITY = 63;

bool refused_in_code(ImWchar c) {
    return c == 0xFFFD || (c >= 0xD800 && c <= 0xDFFF);
}

int on_field_event(ImGuiInputTextCallbackData* data) {
    auto& code = *static_cast<SecretText*>(data->UserData);
    if (data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter) {
        return refused_in_code(data->EventChar) ? 1 : 0;  // 1 drops the character
    }
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        // ImGui continues in the buffer returned here; BufSize counts the terminator, hence the
        // extra 1.
        data->Buf = code.edit_buffer(static_cast<std::size_t>(data->BufTextLen));
        data->BufSize = static_cast<int>(code.capacity() + 1);
    }
    return 0;
}

}  // namespace

void code_field(std::string_view probe_name, const char* id, std::string_view hint,
                SecretText& code) {
    const std::string hint_text(hint);  // ImGui wants a terminated string
    char* buffer = code.edit_buffer(INITIAL_CAPACITY);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(pt(8.0f), pt(6.0f)));
    ImGui::SetNextItemWidth(pt(CODE_FIELD_WIDTH));
    constexpr ImGuiInputTextFlags flags =
        ImGuiInputTextFlags_Password | ImGuiInputTextFlags_NoUndoRedo |
        ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_CallbackCharFilter;
    copy_typed_characters();
    FieldUnderlay underlay(SELECTION);
    ImGui::InputTextWithHint(id, hint_text.c_str(), buffer, static_cast<int>(code.capacity() + 1),
                             flags, on_field_event, &code);
    // Must follow the input directly, since it asks ImGui whether the last item was edited.
    hold_dropped_characters(last_item_id());
    underlay.finish();
    tab_stop(TabStop::TextField);
    code.settle();  // ImGui wrote in place: take the length, wipe what was cut off
    scrub_edit_copies(last_item_id(), code);
    ImGui::PopStyleVar();
    probe_item(probe_name, hint_text, 0, ImGui::IsItemActive());
}

// row_ is declared last because it needs both heights: 30 and 24 give a 30-pixel row with the
// button 3 pixels down.
CodeRow::CodeRow()
    : field_height_(code_field_height()),
      button_height_(frame_height(ImGui::GetStyle().FramePadding.y)),
      row_(field_height_ > button_height_ ? field_height_ : button_height_) {}

bool button(std::string_view caption, const char* id) {
    const std::string label = std::string(caption) + "###" + id;
    ImGui::PushFont(font_for(TextStyle::Button));
    const bool clicked = ImGui::Button(label.c_str());
    ImGui::PopFont();
    tab_stop();  // Space or Enter presses it once focused
    return clicked;
}

}  // namespace orva
