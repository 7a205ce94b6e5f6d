// The window's reader of the helper's answer on its pipe (protocol.hpp).
#pragma once

#include "paste/readable.hpp"
#include "safe/secret.hpp"

namespace orva::paste {

enum class Read {
    Done,    // the length, that many bytes, then the end of the stream
    Ended,   // the stream ended before the length was whole: nothing sent
    Late,    // the deadline passed first
    Failed,  // anything else: too long, cut short, more than announced, an error
};

// Reads the answer from `fd` (non-blocking) into `text` before `until`.
// `text` holds the announced text only when the result is Done, up to its
// first zero byte (ImGui takes it as a C string).
Read read_helper_answer(int fd, Clock::time_point until, SecretText& text);

}  // namespace orva::paste
