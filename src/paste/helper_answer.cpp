/*
 * Takes the helper's answer off the pipe in three reads that share one deadline: the length, the
 * text straight into the secret storage, then a probe for the end of the stream.
 */
#include "paste/helper_answer.hpp"

#include <unistd.h>

#include <cerrno>
#include <new>

#include "paste/protocol.hpp"
#include "paste/readable.hpp"

namespace orva::paste {
namespace {

// Reads exactly `size` bytes into `into` before `until`.
Read read_exactly(int fd, void* into, std::size_t size, Clock::time_point until) {
    auto* at = static_cast<char*>(into);
    while (size > 0) {
        const ssize_t got = ::read(fd, at, size);
        if (got > 0) {
            at += got;
            size -= static_cast<std::size_t>(got);
            continue;
        }
        if (got == 0) {
            return Read::Ended;
        }
        if (errno != EAGAIN && errno != EINTR) {
            return Read::Failed;
        }
        // The deadline counts only once the pipe is empty: bytes already there are taken even
        // after it has passed.
        switch (wait_readable(fd, until)) {
            case Readable::Ready:
                break;
            case Readable::Late:
                return Read::Late;
            case Readable::Failed:
                return Read::Failed;
        }
    }
    return Read::Done;
}

}  // namespace

Read read_helper_answer(int fd, Clock::time_point until, SecretText& text) {
    text.clear();  // settle() below keeps what lies before the first zero
    Length length = 0;
    Read read = read_exactly(fd, &length, sizeof length, until);
    if (read != Read::Done) {
        return read;
    }
    // Checked before the length sizes a buffer; exactly 8388608 bytes still pass.
    if (length > MAX_TEXT_BYTES) {
        return Read::Failed;
    }
    try {
        read = read_exactly(fd, text.edit_buffer(length), length, until);
    } catch (const std::bad_alloc&) {
        return Read::Failed;
    }
    text.settle();
    if (read != Read::Done) {
        // Cut short inside the text: Ended would tell the caller that nothing was sent.
        return read == Read::Ended ? Read::Failed : read;
    }
    // With 5 bytes announced, a sixth gives Failed; only the stream's end gives Done.
    char more = 0;
    read = read_exactly(fd, &more, 1, until);
    return read == Read::Ended ? Read::Done : read == Read::Done ? Read::Failed : read;
}

}  // namespace orva::paste
