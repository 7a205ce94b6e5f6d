// What the paste helper (orva-paste) hands the window through its standard
// output: the length of the text as a native 64-bit number, then that many
// bytes of UTF-8, then the end of the stream; exit status 0 says the text is
// whole. Any other ending means nothing was pasted.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace orva::paste {

using Length = std::uint64_t;

// No code is this long; a larger selection pastes nothing, so a paste never
// makes either process hold more than this.
constexpr std::size_t MAX_TEXT_BYTES = 8u << 20;

// A whole paste, from the helper's start to its last byte read.
constexpr std::chrono::milliseconds TIME_LIMIT{2000};

// Exit statuses of the helper besides 0.
enum Exit : int {
    NOTHING = 1,     // refused, of a type that is no text, too large, or no owner
    NO_DISPLAY = 2,  // no X server to ask
    TIMED_OUT = 3,   // the owner did not answer, or a piece did not come, in time
    FAILED = 4,      // the text could not be held or written
};

}  // namespace orva::paste
