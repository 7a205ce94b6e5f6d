// Holds the X clipboard with the text given as its argument and hands it over
// in pieces (the INCR transfer programs use for large selections), a few
// bytes at a time, until it is killed; prints "ready" once it holds it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Counted in bytes, so a multi-byte character may be split between two pieces, and the requestor
// must join them before decoding.
constexpr long PIECE_BYTES = 40;

// The one transfer in progress; sent is the offset in the text where the next piece starts.
struct Transfer {
    Window requestor = None;
    Atom property = None;
    long sent = 0;
    bool active = false;
};

}  // namespace

// Exits with 2 on a wrong argument count or without a display, and with 1 when it did not get the
// selection.
int main(int argc, char** argv) {
    Display* display = argc == 2 ? XOpenDisplay(nullptr) : nullptr;
    if (display == nullptr) {
        return 2;
    }
    // Never mapped; a selection needs a window as its owner.
    const Window own =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom targets = XInternAtom(display, "TARGETS", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom incr = XInternAtom(display, "INCR", False);
    XSetSelectionOwner(display, clipboard, own, CurrentTime);
    XSync(display, False);
    // Setting the owner reports no result, so the server is asked who holds it now.
    if (XGetSelectionOwner(display, clipboard) != own) {
        return 1;
    }
    const auto* text = reinterpret_cast<const unsigned char*>(argv[1]);
    const long length = static_cast<long>(std::strlen(argv[1]));
    std::printf("ready\n");
    // Output to a file or pipe is buffered, and this program does not exit by itself, so without
    // the flush nobody would see the line.
    std::fflush(stdout);

    Transfer transfer;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionRequest) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XSelectionEvent answer{};
            answer.type = SelectionNotify;
            answer.requestor = request.requestor;
            answer.selection = request.selection;
            answer.target = request.target;
            answer.time = request.time;
            // Older clients may leave the property unset; the target's name then serves as the
            // property.
            answer.property = request.property != None ? request.property : request.target;
            if (request.target == targets) {
                const Atom offered[] = {targets, utf8};
                XChangeProperty(display, request.requestor, answer.property, XA_ATOM, 32,
                                PropModeReplace, reinterpret_cast<const unsigned char*>(offered),
                                2);
            } else if (request.target == utf8) {
                // The total first, as INCR; then a piece each time the
                // requestor deletes the property, and an empty one at the end.
                XSelectInput(display, request.requestor, PropertyChangeMask);
                // Watching starts before this write, so the requestor's first deletion cannot be
                // missed. Xlib reads 32-bit items from an array of long, which is why length is a
                // long.
                XChangeProperty(display, request.requestor, answer.property, incr, 32,
                                PropModeReplace, reinterpret_cast<const unsigned char*>(&length),
                                1);
                transfer = {request.requestor, answer.property, 0, true};
            } else {
                // Tells the requestor that this target is refused.
                answer.property = None;
            }
            XSendEvent(display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&answer));
            XFlush(display);
        } else if (event.type == PropertyNotify && transfer.active &&
                   event.xproperty.window == transfer.requestor &&
                   event.xproperty.atom == transfer.property &&
                   event.xproperty.state == PropertyDelete) {
            // The state test above matters, since the writes below raise PropertyNotify too. A
            // text of 100 bytes goes out as 40, 40, 20 and then 0.
            const long piece = std::min(PIECE_BYTES, length - transfer.sent);
            XChangeProperty(display, transfer.requestor, transfer.property, utf8, 8,
                            PropModeReplace, text + transfer.sent, static_cast<int>(piece));
            transfer.sent += piece;
            // The empty piece has just been written as the end mark, so the next deletion needs no
            // answer.
            if (piece == 0) {
                transfer.active = false;
                XSelectInput(display, transfer.requestor, NoEventMask);
            }
            XFlush(display);
        }
    }
}
