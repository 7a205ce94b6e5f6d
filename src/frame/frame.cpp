// The frame: one panel over the whole window, its sections in a fixed order.
#include "frame/frame.hpp"

#include <imgui.h>

#include "app/access_record.hpp"
#include "app/palette.hpp"
#include "app/probe.hpp"
#include "app/requests.hpp"
#include "app/style.hpp"
#include "app/texts.hpp"
#include "safe/vault_reader.hpp"
#include "toolkit/edit_copies.hpp"
#include "toolkit/tab_order.hpp"
#include "toolkit/work_area.hpp"
#include "ui/create_section.hpp"
#include "ui/header.hpp"
#include "ui/how_it_works.hpp"
#include "ui/layout.hpp"
#include "ui/open_section.hpp"
#include "ui/status_area.hpp"

namespace orva {

namespace {

// The panel's content, top to bottom, in its fixed order; runs the open
// request right after the Open card.
void show_panel(const Texts& texts, SafeApp& app) {
    show_header(texts, app.language);
    space(2.0f);
    label("subtitle", texts.subtitle, TEXT_DIM, TextStyle::Subtitle);
    access_item(AccessRole::Label, "subtitle", texts.subtitle);
    space(8.0f);

    const bool vault_present = vault_exists();
    app.vault_shown = vault_present;
    card_frame(CARD_FILL, CARD_STROKE, [&] { show_vault_indicator(texts, vault_present); });
    probe_item("card_vault");
    space(10.0f);

    bool open_requested = false;
    card_frame(CARD_FILL, CARD_STROKE, [&] { show_open_section(texts, app.code, open_requested); });
    probe_item("card_open");
    if (open_requested) {
        app.status = open_request(app.code);
    }
    space(10.0f);

    card_frame(CARD_FILL, CARD_STROKE,
               [&] { show_create_section(texts, app.new_code, app.status); });
    probe_item("card_create");
    space(12.0f);

    show_status(texts, app.status);
    space(10.0f);

    card_frame(CARD_FILL, CARD_STROKE, [&] { show_how_it_works(texts); });
    probe_item("card_how");
}

}  // namespace

SafeApp create_app(float scale) {
    install_style(scale);
    return SafeApp{};
}

void update(SafeApp& app) {
    // Chosen before anything is drawn: a toggle clicked below shows next frame.
    const Texts& texts = texts_for(app.language);
    if (AccessRecord* record = access_record()) {
        record->controls.clear();
    }

    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    // The panel never scrolls, not even when keyboard navigation reaches an
    // item below the window's lower edge.
    keep_next_window_unscrolled();
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(pt(18.0f), pt(18.0f)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, PANEL_FILL);
    constexpr ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
        ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBringToFrontOnFocus;
    ImGui::Begin("##panel", nullptr, flags);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
    begin_tab_order();
    show_panel(texts, app);
    ImGui::End();
    // No copy of a code outlives its field's editing.
    forget_edit_copies();
    // An action for a control this frame did not draw (a closed section's) is
    // not kept for later.
    drop_access_actions();
}

bool vault_indicator_outdated(const SafeApp& app) {
    return vault_exists() != app.vault_shown;
}

}  // namespace orva
