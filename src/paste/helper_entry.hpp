// The paste helper is the program's own image started again (helper_process
// runs /proc/self/exe), so a copied `orva` keeps paste working and no file of
// another name, which someone else may have placed beside the program, is
// ever run. These are its entry: the marker that tells such a start from a
// normal one, and what the helper does.
#pragma once

namespace orva::paste {

// The helper's arguments, exactly: its name, then the marker. A normal start
// gets none of the program's own (a desktop entry or a shell passes none).
inline constexpr const char* HELPER_NAME = "orva-paste";
inline constexpr const char* HELPER_MARKER = "--orva-internal-paste-helper-1";

// True when the process was started by the window as its paste helper.
bool started_as_helper(int argc, char** argv) noexcept;

// Reads the X clipboard, hands the text over on standard output
// (protocol.hpp) and returns the exit status. It reads nothing but DISPLAY and
// XAUTHORITY, which the window gave it as its whole environment, and the X
// server's answers.
int run_helper() noexcept;

}  // namespace orva::paste
