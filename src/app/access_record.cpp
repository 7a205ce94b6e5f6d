/*
 * Holds two process-wide pieces of state behind free functions: a pointer to the record being
 * filled, and a queue of the actions asked for. While a record is installed, the last item drawn
 * is appended to it as a control; requests wait in the queue until a take call removes them. The
 * two are independent, so uninstalling the record leaves the queue as it was.
 */
#include "app/access_record.hpp"

#include <algorithm>

namespace orva {
namespace {

// Borrowed: the caller keeps the record alive until it installs another one or nullptr.
AccessRecord* g_record = nullptr;

struct Asked {
    AccessAction action;
    bool open;
};
// A client acts seldom and one at a time; a few pending actions at most.
std::vector<Asked> g_asked;

}  // namespace

void set_access_record(AccessRecord* record) {
    g_record = record;
}

AccessRecord* access_record() {
    return g_record;
}

bool access_item_state(AccessRole role, std::string_view key, std::string_view name,
                       AccessAction action, bool on) {
    if (g_record == nullptr) {
        return false;
    }
    // ImGui's rectangles are in screen coordinates: with the viewport at x = 100, an item at x =
    // 130 is recorded at 30.
    const ImVec2 origin = ImGui::GetMainViewport()->Pos;
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    AccessControl control;
    control.role = role;
    control.action = action;
    control.key = key;
    control.name = std::string(name);
    control.min = ImVec2(min.x - origin.x, min.y - origin.y);
    control.max = ImVec2(max.x - origin.x, max.y - origin.y);
    control.checked = role == AccessRole::ToggleButton && on;
    control.expanded = role == AccessRole::Expander && on;
    // A plain label is never focused: both are false for an item without an id.
    control.focused = ImGui::IsItemFocused() || ImGui::IsItemActive();
    g_record->controls.push_back(std::move(control));
    return true;
}

bool access_item(AccessRole role, std::string_view key, std::string_view name,
                 AccessAction action) {
    return access_item_state(role, key, name, action, false);
}

void request_access_action(AccessAction action, bool open) {
    // With 16 requests waiting, a further one is dropped, which bounds the queue while no frame
    // takes from it.
    if (action == AccessAction::None || g_asked.size() >= 16) {
        return;
    }
    g_asked.push_back(Asked{action, open});
}

bool access_actions_waiting() {
    return !g_asked.empty();
}

std::optional<bool> take_access_toggle(AccessAction action) {
    // Takes the oldest match only; a duplicate stays for a later call.
    const auto found = std::find_if(g_asked.begin(), g_asked.end(),
                                    [&](const Asked& asked) { return asked.action == action; });
    if (found == g_asked.end()) {
        return std::nullopt;
    }
    const bool open = found->open;
    g_asked.erase(found);
    return open;
}

bool take_access_action(AccessAction action) {
    return take_access_toggle(action).has_value();
}

void drop_access_actions() {
    g_asked.clear();
}

}  // namespace orva
