// A record of the named items of one frame: where each was laid out and what
// it showed. The window never installs one; the frame tests read it to find
// widgets by name instead of by pixel.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

namespace orva {

struct ProbedItem {
    std::string name;
    ImGuiID id = 0;  // ImGui's id of the item, 0 for a plain label
    ImVec2 min;
    ImVec2 max;
    std::string text;
    ImU32 colour = 0;
    bool on = false;  // a selected toggle, an open header, an active field
};

struct ItemProbe {
    std::vector<ProbedItem> items;
    // The first item of that name in the frame, or nullptr.
    const ProbedItem* find(std::string_view name) const;
};

// Installs the probe that probe_item records into (nullptr: none).
void set_item_probe(ItemProbe* probe);

// Records ImGui's last item under `name`, when a probe is installed.
void probe_item(std::string_view name, std::string_view text = {}, ImU32 colour = 0,
                bool on = false);

}  // namespace orva
