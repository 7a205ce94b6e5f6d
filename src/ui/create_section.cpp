// The collapsible Create section: a new code and the Create safe button.
#include "ui/create_section.hpp"

#include <string>

#include <imgui.h>

#include "app/palette.hpp"
#include "app/probe.hpp"
#include "app/requests.hpp"
#include "ui/fields.hpp"
#include "ui/layout.hpp"

namespace orva {

void show_create_section(const Texts& texts, SecretText& new_code, Status& status) {
    const std::string heading(texts.create_heading);
    if (!section_header("create_header", heading, TEXT_BRIGHT)) {
        return;
    }

    ImGui::Indent();
    label("create_note", texts.create_note, TEXT_DIM, TextStyle::Note);
    space(6.0f);
    {
        CodeRow row;
        row.place_field();
        // Enter here is the field's own business: it provisions nothing.
        code_field("new_code_field", "##new_code", texts.new_code_hint, new_code);
        row.place_button();
        if (button(texts.create_button, "create")) {
            status = create_request(new_code);
        }
        probe_item("create_button", texts.create_button);
    }
    ImGui::Unindent();
}

}  // namespace orva
