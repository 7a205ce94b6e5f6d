/*
 * Appends ImGui's last item to the installed probe and looks items up by name; without a probe,
 * recording does nothing.
 */
#include "app/probe.hpp"

#include <imgui.h>

#include "toolkit/items.hpp"

namespace orva {
namespace {
ItemProbe* g_probe = nullptr;
}

const ProbedItem* ItemProbe::find(std::string_view name) const {
    for (const ProbedItem& item : items) {
        if (item.name == name) {
            // Points into `items`, so recording another item may reallocate the vector and
            // invalidate it.
            return &item;
        }
    }
    return nullptr;
}

void set_item_probe(ItemProbe* probe) {
    g_probe = probe;
}

void probe_item(std::string_view name, std::string_view text, ImU32 colour, bool on) {
    if (g_probe == nullptr) {
        return;
    }
    g_probe->items.push_back(ProbedItem{std::string(name), last_item_id(), ImGui::GetItemRectMin(),
                                        ImGui::GetItemRectMax(), std::string(text), colour, on});
}

}  // namespace orva
