// The Open section: the access-code field and the Open button.
#include "ui/open_section.hpp"

#include <imgui.h>

#include "app/access_record.hpp"
#include "app/palette.hpp"
#include "app/probe.hpp"
#include "app/style.hpp"
#include "toolkit/keys.hpp"
#include "ui/fields.hpp"
#include "ui/layout.hpp"

namespace orva {
namespace {

void show_tooltip(std::string_view text) {
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 24.0f);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

}  // namespace

void show_open_section(const Texts& texts, SecretText& code, bool& open_requested) {
    label("open_heading", texts.open_heading, TEXT_BRIGHT, TextStyle::SectionTitle);
    access_item(AccessRole::Heading, "open_heading", texts.open_heading);
    label("open_hint", texts.open_hint, TEXT_DIM, TextStyle::Note);
    access_item(AccessRole::Label, "open_hint", texts.open_hint);
    space(8.0f);

    CodeRow row;
    row.place_field();
    // The window starts with the caret in this field, as a desktop password
    // dialog does, so that typing at once goes into it.
    if (ImGui::GetFrameCount() == 1 || take_access_action(AccessAction::FocusCode)) {
        ImGui::SetKeyboardFocusHere();
    }
    code_field("code_field", "##code", texts.code_hint, code);
    access_item(AccessRole::PasswordText, "code_field", texts.code_hint, AccessAction::FocusCode);
    // A single-line field gives up focus on Enter, so this is "Enter while
    // typing"; leaving with Tab or a click has no Enter press.
    if (ImGui::IsItemDeactivated() && enter_pressed(true)) {
        open_requested = true;
    }

    row.place_button();
    ImGui::PushStyleColor(ImGuiCol_Button, INFO);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, INFO_HOVERED);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, INFO_PRESSED);
    // The caption keeps the style's strong text colour (the scheme's own text
    // colour); ImGui offers no bold face of the same family.
    const bool clicked = button(texts.open_button, "open");
    ImGui::PopStyleColor(3);
    // Its tooltip, which the pointer shows, is what a screen reader reads as its description.
    if (access_item(AccessRole::PushButton, "open_button", texts.open_button, AccessAction::Open)) {
        access_record()->controls.back().description = texts.open_tooltip;
    }
    // The pointer itself must rest on the button: ImGui also calls an item
    // "hovered" when keyboard navigation has focused it.
    const bool hovered =
        ImGui::IsMouseHoveringRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()) &&
        ImGui::IsItemHovered();
    probe_item("open_button", texts.open_button, 0, hovered);
    if (hovered) {
        show_tooltip(texts.open_tooltip);
    }
    if (clicked || take_access_action(AccessAction::Open)) {
        open_requested = true;
    }
}

}  // namespace orva
