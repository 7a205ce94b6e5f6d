// ImGui's window switcher (Ctrl+Tab), kept closed.
#pragma once

namespace orva {

// Before each NewFrame. 1.86 opens the switcher on Tab with Ctrl held, so
// the Tab is taken back while Ctrl is down; 1.87 and later open it on a key
// chord that the context lets one configure, here to none.
void keep_window_switcher_closed();

}  // namespace orva
