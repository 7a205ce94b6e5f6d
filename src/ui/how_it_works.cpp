// The collapsible explanation of why there is no check to patch.
#include "ui/how_it_works.hpp"

#include <optional>
#include <string>

#include <imgui.h>

#include "app/access_record.hpp"
#include "app/palette.hpp"
#include "app/probe.hpp"
#include "ui/layout.hpp"

namespace orva {

void show_how_it_works(const Texts& texts) {
    // Mark, two spaces and the heading; the whole text is the header's identity.
    const std::string heading = std::string("\xE2\x84\xB9  ") + std::string(texts.how_heading);
    if (const std::optional<bool> open = take_access_toggle(AccessAction::HowHeader)) {
        ImGui::SetNextItemOpen(*open);
    }
    const bool open = section_header("how_header", heading, INFO);
    // Named without the mark, which a screen reader would spell out.
    access_item_state(AccessRole::Expander, "how_header", texts.how_heading,
                      AccessAction::HowHeader, open);
    if (!open) {
        return;
    }
    ImGui::Indent();
    label("how_body", texts.how_body, TEXT_BRIGHT, TextStyle::Note);
    access_item(AccessRole::Label, "how_body", texts.how_body);
    ImGui::Unindent();
}

}  // namespace orva
