#include "toolkit/tab_order.hpp"

#include <algorithm>
#include <vector>

#include "toolkit/imgui_internals.hpp"
#include "toolkit/keys.hpp"

namespace orva {
namespace {

struct Stop {
    ImGuiID id;
    TabStop kind;
    ImVec2 min;
    ImVec2 max;
};

struct TabOrder {
    int frame = -1;           // the frame `drawn` belongs to
    std::vector<Stop> drawn;  // this frame's stops, in drawing order
    std::vector<Stop> last;   // the last frame's, in reading order
    ImGuiID target = 0;       // where a Tab of this frame moves the focus
};

TabOrder g_order;

// Consecutive stops whose heights overlap share a row; each row is sorted left
// to right ("UK" is drawn after "EN", to its left).
void sort_into_reading_order(std::vector<Stop>& stops) {
    auto row = stops.begin();
    while (row != stops.end()) {
        const float top = row->min.y;
        const float bottom = row->max.y;
        const auto next = std::find_if(row + 1, stops.end(), [&](const Stop& stop) {
            return stop.min.y >= bottom || stop.max.y <= top;
        });
        std::stable_sort(row, next, [](const Stop& a, const Stop& b) { return a.min.x < b.min.x; });
        row = next;
    }
}

const Stop* find_stop(const std::vector<Stop>& stops, ImGuiID id) {
    const auto found =
        std::find_if(stops.begin(), stops.end(), [&](const Stop& stop) { return stop.id == id; });
    return found != stops.end() ? &*found : nullptr;
}

// The stop `step` places from `from`, wrapping; from a focus on no stop,
// forwards is the first and backwards the last.
ImGuiID neighbour(const std::vector<Stop>& stops, ImGuiID from, int step) {
    if (stops.empty()) {
        return 0;
    }
    const Stop* at = find_stop(stops, from);
    if (at == nullptr) {
        return step > 0 ? stops.front().id : stops.back().id;
    }
    const auto count = static_cast<std::ptrdiff_t>(stops.size());
    return stops[static_cast<std::size_t>(((at - stops.data()) + step + count) % count)].id;
}

}  // namespace

void begin_tab_order() {
    const int frame = ImGui::GetFrameCount();
    g_order.last.clear();
    if (g_order.frame + 1 == frame) {  // only the frame just before says what is there
        g_order.last.swap(g_order.drawn);
        sort_into_reading_order(g_order.last);
    }
    g_order.drawn.clear();
    g_order.frame = frame;
    g_order.target = 0;

    ImGuiContext& g = *GImGui;
    const ImGuiIO& io = g.IO;
    if (key_pressed(ImGuiKey_Tab, true) && !io.KeyCtrl && !io.KeyAlt) {
        // ImGui has asked for its own Tab, which would skip all but the fields.
        if (g.NavMoveSubmitted && (g.NavMoveFlags & toolkit::NAV_MOVE_TABBING) != 0) {
            ImGui::NavMoveRequestCancel();
        }
        g_order.target = neighbour(g_order.last, g.NavId, io.KeyShift ? -1 : 1);
        return;
    }
#if IMGUI_VERSION_NUM < 19000
    // Enter does what Space does to the focused control, and like Space only
    // while its focus frame shows: a control merely clicked does not take it.
    // (Enter in a field is the field's own; on a field with the focus frame,
    // ImGui starts the editing.)
    const bool enter = enter_pressed(false);
    if (enter && g.ActiveId == 0 && !g.NavDisableHighlight) {
        const Stop* focused = find_stop(g_order.last, g.NavId);
        if (focused != nullptr && focused->kind == TabStop::Control) {
            toolkit::activate_item(focused->id);  // pressed in the next frame, as by Space
        }
    }
#endif
}

void tab_stop(TabStop kind) {
    const ImGuiID id = ImGui::GetItemID();
    g_order.drawn.push_back({id, kind, ImGui::GetItemRectMin(), ImGui::GetItemRectMax()});
    if (id == 0 || id != g_order.target) {
        return;
    }
    ImGuiContext& g = *GImGui;
    // The focus as ImGui's navigation keeps it (window, layer, scope), so the
    // arrow keys go on from here.
    ImGui::SetFocusID(id, ImGui::GetCurrentWindow());
    // As ImGui's arrow-key navigation shows a move: focus frame on, hover off
    // until the pointer moves.
    g.NavDisableHighlight = false;
    g.NavDisableMouseHover = true;
    if (kind == TabStop::TextField) {
        ImGui::SetKeyboardFocusHere(-1);  // the caret, from the next frame on
    } else if (g.ActiveId != 0) {
        ImGui::ClearActiveID();  // a field being edited gives up the caret
    }
}

}  // namespace orva
