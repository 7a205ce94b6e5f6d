#include "paste/selection_transfer.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "paste/protocol.hpp"
#include "paste/readable.hpp"
#include "paste/selection_answer.hpp"

namespace orva::paste {
namespace {

struct Freed {
    void operator()(void* block) const noexcept { std::free(block); }
};
using Event = std::unique_ptr<xcb_generic_event_t, Freed>;

// A property reply may hold a part of the text: it is wiped whole, the 32
// bytes of its header and the `length` words the X protocol says follow
// them, before it goes back to the heap.
struct WipedFree {
    void operator()(xcb_get_property_reply_t* reply) const noexcept {
        sodium_memzero(reply, sizeof *reply + std::size_t{reply->length} * 4);
        std::free(reply);
    }
};
using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, WipedFree>;

struct Atoms {
    xcb_atom_t clipboard = XCB_NONE;
    xcb_atom_t utf8_string = XCB_NONE;
    xcb_atom_t incr = XCB_NONE;
    xcb_atom_t property = XCB_NONE;  // where the owner puts the answer, on our window
};

std::optional<Atoms> intern_atoms(xcb_connection_t* connection) {
    static constexpr std::array<const char*, 4> names = {"CLIPBOARD", "UTF8_STRING", "INCR",
                                                         "ORVA_PASTE"};
    std::array<xcb_intern_atom_cookie_t, names.size()> cookies{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        cookies[i] = xcb_intern_atom(connection, 0,
                                     static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
    }
    std::array<xcb_atom_t, names.size()> atoms{};
    bool all = true;
    for (std::size_t i = 0; i < names.size(); ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
        all = all && reply != nullptr;
        atoms[i] = reply != nullptr ? reply->atom : XCB_NONE;
        std::free(reply);
    }
    if (!all) {
        return std::nullopt;
    }
    return Atoms{atoms[0], atoms[1], atoms[2], atoms[3]};
}

// An unmapped window of our own: the owner writes the answer into one of its
// properties, and its property changes pace a transfer in pieces.
xcb_window_t create_requestor(xcb_connection_t* connection) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    return window;
}

enum class Wait { Arrived, TimedOut, Broken };

// Reads events until `wanted` accepts one or `until` passes. Events come from
// XCB's queue first, then from the socket once poll says it is readable, so
// no call blocks past the deadline.
template <class Wanted>
Wait wait_for(xcb_connection_t* connection, Clock::time_point until, Wanted wanted) {
    xcb_flush(connection);
    for (;;) {
        while (Event event{xcb_poll_for_event(connection)}) {
            if (wanted(*event)) {
                return Wait::Arrived;
            }
        }
        if (xcb_connection_has_error(connection) != 0) {
            return Wait::Broken;
        }
        switch (wait_readable(xcb_get_file_descriptor(connection), until)) {
            case Readable::Ready:
                break;
            case Readable::Late:
                return Wait::TimedOut;
            case Readable::Failed:
                return Wait::Broken;
        }
    }
}

Transfer ended(Wait wait) {
    return wait == Wait::TimedOut ? Transfer::TimedOut : Transfer::Broken;
}

int event_type(const xcb_generic_event_t& event) {
    return event.response_type & 0x7F;  // the top bit marks an event another client sent
}

// The property read and deleted (an owner sending pieces waits for that).
// A value longer than any text we take is not read whole, and not deleted.
PropertyReply take_property(xcb_connection_t* connection, xcb_window_t window,
                            xcb_atom_t property) {
    const xcb_get_property_cookie_t cookie = xcb_get_property(
        connection, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, MAX_TEXT_BYTES / 4);
    return PropertyReply(xcb_get_property_reply(connection, cookie, nullptr));
}

// The reply's value, as the answer's rules read it.
PropertyValue value_of(const xcb_get_property_reply_t& reply) {
    const auto* bytes = static_cast<const std::uint8_t*>(
        xcb_get_property_value(const_cast<xcb_get_property_reply_t*>(&reply)));
    const auto count = static_cast<std::size_t>(
        xcb_get_property_value_length(const_cast<xcb_get_property_reply_t*>(&reply)));
    return {reply.type, reply.format, reply.bytes_after, {bytes, count}};
}

TextAtoms text_atoms(const Atoms& atoms) {
    return {atoms.utf8_string, atoms.incr, XCB_ATOM_STRING};
}

// After the INCR answer has been deleted, the owner writes one piece at a
// time into the property and waits for us to delete it; an empty piece ends
// the text. Each piece must come within its own deadline.
Transfer read_in_pieces(xcb_connection_t* connection, xcb_window_t window, const Atoms& atoms,
                        const Deadlines& deadlines, SelectionAnswer& answer) {
    for (;;) {
        const Clock::time_point until = std::min(deadlines.whole, Clock::now() + deadlines.piece);
        const Wait wait = wait_for(connection, until, [&](const xcb_generic_event_t& event) {
            if (event_type(event) != XCB_PROPERTY_NOTIFY) {
                return false;
            }
            const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            return change.window == window && change.atom == atoms.property &&
                   change.state == XCB_PROPERTY_NEW_VALUE;
        });
        if (wait != Wait::Arrived) {
            return ended(wait);
        }
        const PropertyReply piece = take_property(connection, window, atoms.property);
        if (piece == nullptr) {
            return xcb_connection_has_error(connection) != 0 ? Transfer::Broken : Transfer::Nothing;
        }
        switch (answer.piece(value_of(*piece))) {
            case SelectionAnswer::Step::Text:
                return Transfer::Text;
            case SelectionAnswer::Step::NotText:
                return Transfer::Nothing;
            case SelectionAnswer::Step::Pieces:
                break;
        }
    }
}

// Asks the owner for the selection as `target` and takes its answer.
Transfer request(xcb_connection_t* connection, xcb_window_t window, const Atoms& atoms,
                 xcb_atom_t target, const Deadlines& deadlines, SecretBytes& text) {
    SecretBytes().swap(text);
    xcb_convert_selection(connection, window, atoms.clipboard, target, atoms.property,
                          XCB_CURRENT_TIME);
    xcb_atom_t answer = XCB_NONE;
    const Wait wait = wait_for(connection, deadlines.whole, [&](const xcb_generic_event_t& event) {
        if (event_type(event) != XCB_SELECTION_NOTIFY) {
            return false;
        }
        const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
        if (notify.requestor != window || notify.selection != atoms.clipboard ||
            notify.target != target) {
            return false;
        }
        answer = notify.property;
        return true;
    });
    if (wait != Wait::Arrived) {
        return ended(wait);
    }
    if (answer == XCB_NONE) {
        return Transfer::Refused;
    }
    const PropertyReply reply = take_property(connection, window, answer);
    if (reply == nullptr) {
        return xcb_connection_has_error(connection) != 0 ? Transfer::Broken : Transfer::Nothing;
    }
    SelectionAnswer reader(text_atoms(atoms));
    Transfer result = Transfer::Nothing;
    switch (reader.first(value_of(*reply), answer == atoms.property)) {
        case SelectionAnswer::Step::Text:
            result = Transfer::Text;
            break;
        case SelectionAnswer::Step::Pieces:
            result = read_in_pieces(connection, window, atoms, deadlines, reader);
            break;
        case SelectionAnswer::Step::NotText:
            break;
    }
    reader.text().swap(text);
    return result;
}

}  // namespace

Transfer read_clipboard_selection(xcb_connection_t* connection, const Deadlines& deadlines,
                                  SecretBytes& text) {
    SecretBytes().swap(text);
    const std::optional<Atoms> atoms = intern_atoms(connection);
    if (!atoms) {
        return Transfer::Broken;
    }
    const xcb_window_t window = create_requestor(connection);
    Transfer result = request(connection, window, *atoms, atoms->utf8_string, deadlines, text);
    if (result == Transfer::Refused) {
        result = request(connection, window, *atoms, XCB_ATOM_STRING, deadlines, text);
    }
    xcb_destroy_window(connection, window);
    xcb_flush(connection);
    if (result != Transfer::Text) {
        SecretBytes().swap(text);  // the release wipes what had come
    }
    return result;
}

}  // namespace orva::paste
