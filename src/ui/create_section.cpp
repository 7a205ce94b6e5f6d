// The collapsible Create section: a new code and the Create safe button.
#include "ui/create_section.hpp"

#include <optional>
#include <string>

#include <imgui.h>

#include "app/access_record.hpp"
#include "app/palette.hpp"
#include "app/probe.hpp"
#include "app/requests.hpp"
#include "ui/fields.hpp"
#include "ui/layout.hpp"

namespace orva {

void show_create_section(const Texts& texts, SecretText& new_code, Status& status) {
    const std::string heading(texts.create_heading);
    // Must come before the header is drawn, because SetNextItemOpen affects only the next item. An
    // empty optional leaves the header's state alone.
    if (const std::optional<bool> open = take_access_toggle(AccessAction::CreateHeader)) {
        ImGui::SetNextItemOpen(*open);
    }
    const bool open = section_header("create_header", heading, TEXT_BRIGHT);
    access_item_state(AccessRole::Expander, "create_header", heading, AccessAction::CreateHeader,
                      open);
    // While closed, the section takes neither FocusNewCode nor Create and draws no field or
    // button.
    if (!open) {
        return;
    }

    ImGui::Indent();
    label("create_note", texts.create_note, TEXT_DIM, TextStyle::Note);
    access_item(AccessRole::Label, "create_note", texts.create_note);
    space(6.0f);
    {
        // The scope ends the row before Unindent, as Row's destructor closes its group and
        // reserves the full height.
        CodeRow row;
        row.place_field();
        // Enter here is the field's own business: it provisions nothing.
        if (take_access_action(AccessAction::FocusNewCode)) {
            // Without an offset the focus goes to the next widget, so no other widget may come
            // between this and code_field.
            ImGui::SetKeyboardFocusHere();
        }
        code_field("new_code_field", "##new_code", texts.new_code_hint, new_code);
        access_item(AccessRole::PasswordText, "new_code_field", texts.new_code_hint,
                    AccessAction::FocusNewCode);
        row.place_button();
        const bool clicked = button(texts.create_button, "create");
        access_item(AccessRole::PushButton, "create_button", texts.create_button,
                    AccessAction::Create);
        // A click short-circuits the second test, so a frame runs the request at most once, after
        // code_field has settled new_code.
        if (clicked || take_access_action(AccessAction::Create)) {
            status = create_request(new_code);
        }
        probe_item("create_button", texts.create_button);
    }
    ImGui::Unindent();
}

}  // namespace orva
