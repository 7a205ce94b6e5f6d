// Holds the X clipboard and answers requests for it the way its first
// argument says, until it is killed (or, for pieces_then_exit, until it has
// sent one piece); prints "ready" once it holds the selection.
//
//   whole TEXT               UTF8_STRING, in one property
//   latin1 TEXT              UTF8_STRING refused, TEXT's bytes as STRING
//   pieces TEXT BYTES        UTF8_STRING in pieces (INCR) of BYTES bytes
//   pieces_then_exit TEXT BYTES   the INCR answer and one piece, then it exits
//   slow_pieces TEXT BYTES   as pieces, each piece 300 ms after the last was taken
//   wrong_type TEXT          TEXT's bytes, typed image/png, for every target
//   refuse                   every target refused
//   silent                   never answers
//
// A TEXT that starts with @ names a file that holds the text (an argument
// cannot be longer than 128 KiB).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

struct Transfer {
    Window requestor = None;
    Atom property = None;
    long sent = 0;
    bool active = false;
};

std::string text_of(const std::string& argument) {
    if (!argument.starts_with('@')) {
        return argument;
    }
    std::ifstream file(argument.substr(1), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc >= 2 ? argv[1] : "";
    const std::string text = argc >= 3 ? text_of(argv[2]) : "";
    const long piece_bytes = argc >= 4 ? std::atol(argv[3]) : 0;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr || mode.empty()) {
        return 2;
    }
    const Window own =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom incr = XInternAtom(display, "INCR", False);
    const Atom png = XInternAtom(display, "image/png", False);
    XSetSelectionOwner(display, clipboard, own, CurrentTime);
    XSync(display, False);
    if (XGetSelectionOwner(display, clipboard) != own) {
        return 1;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const long length = static_cast<long>(text.size());
    std::printf("ready\n");
    std::fflush(stdout);

    Transfer transfer;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionRequest && mode != "silent") {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XSelectionEvent answer{};
            answer.type = SelectionNotify;
            answer.requestor = request.requestor;
            answer.selection = request.selection;
            answer.target = request.target;
            answer.time = request.time;
            answer.property = request.property != None ? request.property : request.target;
            const bool wants_text = request.target == utf8;
            if (mode == "wrong_type") {
                XChangeProperty(display, request.requestor, answer.property, png, 8,
                                PropModeReplace, bytes, static_cast<int>(length));
            } else if (mode == "whole" && wants_text) {
                XChangeProperty(display, request.requestor, answer.property, utf8, 8,
                                PropModeReplace, bytes, static_cast<int>(length));
            } else if (mode == "latin1" && request.target == XA_STRING) {
                XChangeProperty(display, request.requestor, answer.property, XA_STRING, 8,
                                PropModeReplace, bytes, static_cast<int>(length));
            } else if ((mode.starts_with("pieces") || mode == "slow_pieces") && wants_text) {
                // The total first, as INCR; then a piece each time the
                // requestor deletes the property, and an empty one at the end.
                XSelectInput(display, request.requestor, PropertyChangeMask);
                XChangeProperty(display, request.requestor, answer.property, incr, 32,
                                PropModeReplace, reinterpret_cast<const unsigned char*>(&length),
                                1);
                transfer = {request.requestor, answer.property, 0, true};
            } else {
                answer.property = None;
            }
            XSendEvent(display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&answer));
            XFlush(display);
        } else if (event.type == PropertyNotify && transfer.active &&
                   event.xproperty.window == transfer.requestor &&
                   event.xproperty.atom == transfer.property &&
                   event.xproperty.state == PropertyDelete) {
            if (mode == "slow_pieces") {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            const long piece = std::min(piece_bytes, length - transfer.sent);
            XChangeProperty(display, transfer.requestor, transfer.property, utf8, 8,
                            PropModeReplace, bytes + transfer.sent, static_cast<int>(piece));
            transfer.sent += piece;
            if (piece == 0) {
                transfer.active = false;
                XSelectInput(display, transfer.requestor, NoEventMask);
            }
            XFlush(display);
            if (mode == "pieces_then_exit") {
                XCloseDisplay(display);
                return 0;
            }
        }
    }
}
