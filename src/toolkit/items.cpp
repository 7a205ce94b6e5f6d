/*
 * Asks ImGui for the last item's id, 0 for plain text.
 */
#include "toolkit/items.hpp"

#include "toolkit/imgui_internals.hpp"

namespace orva {

ImGuiID last_item_id() {
    return ImGui::GetItemID();
}

}  // namespace orva
