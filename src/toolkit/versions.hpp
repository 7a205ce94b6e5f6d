// The toolkit versions this program was checked against, the ones CI builds
// and tests: Dear ImGui 1.86 with GLFW 3.3.8 (Debian 12) and Dear ImGui 1.90.1
// with GLFW 3.4 (Debian 13). What src/toolkit/ does with ImGui's internals,
// and where the program leaves a job to the toolkit, was measured on these
// alone; another version stops the build here unless it was configured with
// -DORVA_ANY_TOOLKIT=ON (CMake stops first, with the same message).
#pragma once

#include <imgui.h>

#if !defined(ORVA_ANY_TOOLKIT) && IMGUI_VERSION_NUM != 18600 && IMGUI_VERSION_NUM != 19010
#error "Dear ImGui " IMGUI_VERSION " is not a checked version (1.86, 1.90.1): configure with -DORVA_ANY_TOOLKIT=ON to build anyway"
#endif

#if defined(GLFW_VERSION_MAJOR) && !defined(ORVA_ANY_TOOLKIT)
#if !((GLFW_VERSION_MAJOR == 3 && GLFW_VERSION_MINOR == 3 && GLFW_VERSION_REVISION == 8) || \
      (GLFW_VERSION_MAJOR == 3 && GLFW_VERSION_MINOR == 4))
#error \
    "this GLFW is not a checked version (3.3.8, 3.4): configure with -DORVA_ANY_TOOLKIT=ON to build anyway"
#endif
#endif

namespace orva {

// Since 1.87 ImGui takes keys, characters and mouse buttons as one ordered
// queue of events that it trickles over frames (io.AddKeyEvent ...); before
// it, the state of each frame, and the program keeps the order itself.
inline constexpr bool TOOLKIT_QUEUES_INPUT = IMGUI_VERSION_NUM >= 18700;

}  // namespace orva
