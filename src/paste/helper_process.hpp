// A paste read through the paste helper (orva-paste): started for the one
// read, its answer taken with a deadline, ended and reaped on every path.
#pragma once

#include <chrono>

#include "safe/secret.hpp"

namespace orva {

enum class PasteOutcome {
    Pasted,       // `text` holds the selection
    Nothing,      // no text to paste: refused, not text, too large, no owner
    TimedOut,     // no whole answer within the limit: the helper was ended
    Unavailable,  // no X display to ask, or the helper could not be started
};

// Runs the helper at `helper` (an absolute path) with DISPLAY and XAUTHORITY
// as its whole environment and reads its answer straight into `text`, giving
// up after `limit`. `text` is empty unless the outcome is Pasted.
PasteOutcome paste_through_helper(const char* helper, std::chrono::milliseconds limit,
                                  SecretText& text) noexcept;

}  // namespace orva
