// The header row and the vault indicator.
#include "ui/header.hpp"

#include <algorithm>
#include <string>

#include <imgui.h>

#include "app/access_record.hpp"
#include "app/palette.hpp"
#include "app/probe.hpp"
#include "app/style.hpp"
#include "toolkit/selection.hpp"
#include "toolkit/tab_order.hpp"
#include "ui/layout.hpp"

namespace orva {
namespace {

// A language toggle: a selectable caption in TEXT_BRIGHT, highlighted with the
// selection background while its language is in force. ImGui 1.86 draws
// selectable highlights square, so the toggle hides ImGui's and draws its own
// with the style's widget rounding behind the caption. True when clicked.
bool toggle(const char* caption, bool selected, float width) {
    ImDrawList* draw_list = ImGui::GetWindowDrawList();
    ImDrawListSplitter& splitter = underlay_splitter();
    splitter.Split(draw_list, 2);
    splitter.SetCurrentChannel(draw_list, 1);
    ImGui::PushStyleColor(ImGuiCol_Text, TEXT_BRIGHT);
    ImGui::PushStyleColor(ImGuiCol_Header, 0u);
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, 0u);
    ImGui::PushStyleColor(ImGuiCol_HeaderActive, 0u);
    const bool clicked = ImGui::Selectable(caption, selected, 0, ImVec2(width, 0.0f));
    tab_stop();
    ImGui::PopStyleColor(4);

    // The states in the order ImGui's own selectable shows them.
    const bool hovered = ImGui::IsItemHovered();
    splitter.SetCurrentChannel(draw_list, 0);
    // The item rectangle already reaches half the item spacing around the caption.
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const float rounding = ImGui::GetStyle().FrameRounding;
    if (hovered) {
        draw_list->AddRectFilled(min, max, ImGui::IsItemActive() ? TOGGLE_PRESSED : TOGGLE_HOVERED,
                                 rounding);
    } else if (selected) {
        add_selection_fill(draw_list, min, max, SELECTION, rounding);
    }
    splitter.Merge(draw_list);
    return clicked;
}

}  // namespace

void show_header(const Texts& texts, Language& language) {
    ImFont* title_font = font_for(TextStyle::Heading);
    ImFont* toggle_font = font_for(TextStyle::Body);
    // GetFontSize() would give the pushed font's size; these two are measured
    // before they are pushed, with the same global scale applied.
    const float font_scale = ImGui::GetIO().FontGlobalScale;
    const float title_height = title_font->FontSize * font_scale;
    const float toggle_height = toggle_font->FontSize * font_scale;
    Row row(title_height > toggle_height ? title_height : toggle_height);

    row.place(title_height);
    label("title", texts.title, TEXT_BRIGHT, TextStyle::Heading);
    access_item(AccessRole::Heading, "title", texts.title);

    // ImGui 1.86 has no right-to-left layout: measure the captions and place
    // them from the row's right edge, "EN" rightmost, "UK" to its left.
    ImGui::PushFont(toggle_font);
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float en_width = ImGui::CalcTextSize("EN").x;
    const float uk_width = ImGui::CalcTextSize("UK").x;
    // A selectable's rectangle reaches half the item spacing past its caption:
    // "EN"'s highlight ends at the row's right edge, not beyond it.
    const float en_x =
        row.right() - en_width - (spacing - static_cast<float>(static_cast<int>(spacing * 0.5f)));
    const float uk_x = en_x - spacing - uk_width;

    row.place_at(en_x, toggle_height);
    const bool en_selected = language == Language::English;
    if (toggle("EN", en_selected, en_width) || take_access_action(AccessAction::English)) {
        language = Language::English;
    }
    probe_item("toggle_en", "EN", TEXT_BRIGHT, en_selected);
    // Read in the order the row shows them: "UK", then "EN".
    AccessRecord* record = access_record();
    const std::size_t en_place = record != nullptr ? record->controls.size() : 0;
    access_item_state(AccessRole::ToggleButton, "toggle_en", "EN", AccessAction::English,
                      en_selected);

    // Read after the "EN" click has been applied.
    row.place_at(uk_x, toggle_height);
    const bool uk_selected = language == Language::Ukrainian;
    if (toggle("UK", uk_selected, uk_width) || take_access_action(AccessAction::Ukrainian)) {
        language = Language::Ukrainian;
    }
    probe_item("toggle_uk", "UK", TEXT_BRIGHT, uk_selected);
    if (access_item_state(AccessRole::ToggleButton, "toggle_uk", "UK", AccessAction::Ukrainian,
                          uk_selected)) {
        std::rotate(record->controls.begin() + static_cast<std::ptrdiff_t>(en_place),
                    record->controls.end() - 1, record->controls.end());
    }
    ImGui::PopFont();
}

void show_vault_indicator(const Texts& texts, bool present) {
    const std::string_view found = present ? texts.vault_found : texts.vault_missing;
    {
        Row row(line_height());
        row.place(line_height());
        label("vault_label", texts.vault_label, TEXT_DIM);
        row.place(line_height());
        const std::string state = std::string("\xE2\x97\x8F ") + std::string(found);
        label("vault_state", state, present ? GOOD : BAD);
    }
    // The row as one line, without the coloured dot that only repeats the words.
    if (access_record() != nullptr) {
        access_item(AccessRole::Label, "vault",
                    std::string(texts.vault_label) + " " + std::string(found));
    }
}

}  // namespace orva
