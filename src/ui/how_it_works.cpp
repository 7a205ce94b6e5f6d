// The collapsible explanation of why there is no check to patch.
#include "ui/how_it_works.hpp"

#include <string>

#include <imgui.h>

#include "app/palette.hpp"
#include "app/probe.hpp"
#include "ui/layout.hpp"

namespace orva {

void show_how_it_works(const Texts& texts) {
    // Mark, two spaces and the heading; the whole text is the header's identity.
    const std::string heading = std::string("\xE2\x84\xB9  ") + std::string(texts.how_heading);
    if (!section_header("how_header", heading, INFO)) {
        return;
    }
    ImGui::Indent();
    label("how_body", texts.how_body, TEXT_BRIGHT, TextStyle::Note);
    ImGui::Unindent();
}

}  // namespace orva
