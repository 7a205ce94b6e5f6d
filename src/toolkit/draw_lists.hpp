// The lists of a frame's draw data: an array ImDrawData points to in ImGui
// 1.86, a vector of its own from 1.89 on.
#pragma once

#include <vector>

#include "toolkit/versions.hpp"

namespace orva::toolkit {

// `data` draws `lists`, which outlive it.
inline void set_draw_lists(ImDrawData& data, std::vector<ImDrawList*>& lists) {
#if IMGUI_VERSION_NUM >= 18900
    data.CmdLists.resize(static_cast<int>(lists.size()));
    for (int i = 0; i < data.CmdLists.Size; ++i) {
        data.CmdLists[i] = lists[static_cast<std::size_t>(i)];
    }
#else
    data.CmdLists = lists.data();
#endif
    data.CmdListsCount = static_cast<int>(lists.size());
}

}  // namespace orva::toolkit
