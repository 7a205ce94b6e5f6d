// Waiting for a descriptor with a deadline, as both ends of a paste do: the
// window on the helper's pipe, the helper on its X connection.
#pragma once

#include <poll.h>

#include <cerrno>
#include <chrono>

namespace orva::paste {

using Clock = std::chrono::steady_clock;

enum class Readable { Ready, Late, Failed };

// Waits until `fd` is readable or `until` passes; Ready also after a signal,
// so that the caller looks again.
inline Readable wait_readable(int fd, Clock::time_point until) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) {
        return Readable::Late;
    }
    pollfd readable{fd, POLLIN, 0};
    if (::poll(&readable, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) {
        return Readable::Failed;
    }
    return Readable::Ready;
}

}  // namespace orva::paste
