// A paste read through the paste helper: started for the one read, its answer
// taken with a deadline, ended and reaped on every path.
#pragma once

#include <chrono>

#include "safe/secret.hpp"

namespace orva {

enum class PasteOutcome {
    Pasted,       // `text` holds the selection
    Nothing,      // no text to paste: refused, not text, too large, no owner
    TimedOut,     // no whole answer within the limit: the helper was ended
    Unavailable,  // no X display to ask
    NotStarted,   // the helper could not be started
};

// The helper the window runs: the image of the running program itself, which
// no one can have changed since it started (helper_entry.hpp).
inline constexpr const char* OWN_IMAGE = "/proc/self/exe";

// Runs the program at `helper` (an absolute path; the window's is OWN_IMAGE)
// as the paste helper, with the helper's arguments and DISPLAY and XAUTHORITY
// as its whole environment, and reads its answer straight into `text`, giving
// up after `limit`. `text` is empty unless the outcome is Pasted.
PasteOutcome paste_through_helper(const char* helper, std::chrono::milliseconds limit,
                                  SecretText& text) noexcept;

}  // namespace orva
