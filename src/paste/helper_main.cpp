// The paste helper: reads the X clipboard for the window and hands the text
// over on standard output (see protocol.hpp), then exits.
//
// It runs as a process of its own so that the copies an X connection keeps
// of what it read (XCB's input buffer, freed unwiped with the connection) end
// with this short-lived process instead of staying in the window's heap. The
// window gives it nothing but DISPLAY and XAUTHORITY, and kills it when the
// paste takes too long.
#include <sodium.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>

#include "paste/helper_entry.hpp"
#include "paste/protocol.hpp"
#include "paste/selection_transfer.hpp"
#include "safe/hardening.hpp"

namespace orva::paste {
namespace {

// A transfer in pieces gives up when the next one takes longer than this.
constexpr std::chrono::milliseconds PIECE_TIME_LIMIT{1000};
// Calls that wait on the X server itself (connecting, replies) have no
// deadline of their own: past this the process ends anyway (SIGALRM), as the
// window would end it a moment earlier.
constexpr unsigned LAST_SECONDS = 3;

bool write_all(const void* data, std::size_t size) {
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, at, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        at += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

int hand_over(const orva::SecretBytes& text) {
    const Length length = text.size();
    return write_all(&length, sizeof length) && write_all(text.data(), text.size()) ? 0 : FAILED;
}

int read_and_hand_over(xcb_connection_t* connection) {
    const auto whole = std::chrono::steady_clock::now() + TIME_LIMIT;
    orva::SecretBytes text;  // wiped when released
    switch (read_clipboard_selection(connection, {whole, PIECE_TIME_LIMIT}, text)) {
        case Transfer::Text:
            return hand_over(text);
        case Transfer::Refused:
        case Transfer::Nothing:
            return NOTHING;
        case Transfer::TimedOut:
            return TIMED_OUT;
        case Transfer::Broken:
            break;
    }
    return FAILED;
}

}  // namespace

bool started_as_helper(int argc, char** argv) noexcept {
    return argc == 2 && std::strcmp(argv[0], HELPER_NAME) == 0 &&
           std::strcmp(argv[1], HELPER_MARKER) == 0;
}

int run_helper() noexcept {
    // Not dumpable, no core file: what it holds is the paste.
    orva::harden_process();
    ::alarm(LAST_SECONDS);
    // Seen as orva-paste in ps and /proc, not as the window it was started from.
    ::prctl(PR_SET_NAME, HELPER_NAME, 0, 0, 0);
    if (sodium_init() < 0) {  // the secret storage rests on it
        return FAILED;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return NO_DISPLAY;
    }
    int status = FAILED;
    try {
        status = read_and_hand_over(connection);
    } catch (const std::bad_alloc&) {
        status = FAILED;
    }
    xcb_disconnect(connection);
    return status;
}

}  // namespace orva::paste
