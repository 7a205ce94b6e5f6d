// The transfer of an X selection as the ICCCM describes it, on XCB, with a
// deadline for the whole and a shorter one for each piece of an incremental
// (INCR) transfer.
#pragma once

#include <xcb/xcb.h>

#include <chrono>

#include "safe/secret.hpp"

namespace orva::paste {

enum class Transfer {
    Text,      // `text` holds the selection as UTF-8
    Refused,   // the owner (or, with no owner, the X server) answered with no property
    Nothing,   // an answer that is no text, or too large
    TimedOut,  // no answer, or no next piece, in time
    Broken,    // the connection to the X server failed
};

struct Deadlines {
    std::chrono::steady_clock::time_point whole;
    std::chrono::milliseconds piece;
};

// Reads the CLIPBOARD selection into `text`, asking for UTF8_STRING first and
// for STRING (Latin-1, turned into UTF-8) when that is refused. Every reply
// that held a part of the text is wiped before it is freed. `text` is empty
// unless the result is Text.
Transfer read_clipboard_selection(xcb_connection_t* connection, const Deadlines& deadlines,
                                  SecretBytes& text);

}  // namespace orva::paste
