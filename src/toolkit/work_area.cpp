/*
 * Reads and writes ImGui's internal window fields, so a caller can save the right edges, narrow
 * them and restore them.
 */
#include "toolkit/work_area.hpp"

#include "toolkit/imgui_internals.hpp"

namespace orva {

RightEdges right_edges() {
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    return {window->WorkRect.Max.x, window->ContentRegionRect.Max.x};
}

// Nothing is restored automatically: pass back what right_edges() returned before the change.
void set_right_edges(const RightEdges& edges) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    window->WorkRect.Max.x = edges.work;
    window->ContentRegionRect.Max.x = edges.content;
}

void keep_next_window_unscrolled() {
    ImGui::SetNextWindowScroll(ImVec2(0.0f, 0.0f));
}

float window_padding_x() {
    return ImGui::GetCurrentWindow()->WindowPadding.x;
}

}  // namespace orva
