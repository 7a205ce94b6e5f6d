// The identity of the item just drawn: internal in ImGui 1.86, public later.
#pragma once

#include <imgui.h>

namespace orva {

ImGuiID last_item_id();

}  // namespace orva
