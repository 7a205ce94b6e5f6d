#include "clipboard.hpp"

#include <GLFW/glfw3.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <imgui.h>
#include <poll.h>
#include <sodium.h>
#include <sys/ioctl.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "heap_wipe.hpp"
#include "safe/secret.hpp"

// GLFW's X11 handles, as glfw3native.h declares them (without the X
// extension headers it pulls in). GLFW's Wayland build has no such
// functions: weak, they are null there, and the program still starts.
extern "C" {
[[gnu::weak]] Display* glfwGetX11Display();
[[gnu::weak]] ::Window glfwGetX11Window(GLFWwindow* window);
}

namespace orva {
namespace {

// XCB reads what the X server sends into a buffer of its connection, 4 KiB
// (libxcb's input queue), and leaves the bytes there once it has handed a
// reply on: a pasted selection stays in it until later reads happen to
// cover that much. A read covers the queue from where its unread bytes end
// to the end only when the server has sent that much by then, so the
// program asks for 4 KiB of zeros (a property of the window's own, set,
// read back and deleted) and lets XCB read them only once they are all
// waiting in the socket, or a moment has passed.
constexpr std::uint32_t X_INPUT_QUEUE_BYTES = 4096;
constexpr int REPLY_HEADER_BYTES = 32;
constexpr auto WAIT_FOR_ZEROS = std::chrono::milliseconds(250);

// Returns once `bytes` are waiting to be read on `fd`, or the wait is over.
void wait_for_bytes(int fd, int bytes) {
    const auto until = std::chrono::steady_clock::now() + WAIT_FOR_ZEROS;
    int waiting = 0;
    while (::ioctl(fd, FIONREAD, &waiting) == 0 && waiting < bytes &&
           std::chrono::steady_clock::now() < until) {
        if (waiting == 0) {
            pollfd readable{fd, POLLIN, 0};
            ::poll(&readable, 1, 10);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

void overwrite_x_input_queue(GLFWwindow* window) {
    if (glfwGetX11Display == nullptr || glfwGetX11Window == nullptr) {
        return;
    }
    Display* display = glfwGetX11Display();
    const ::Window own = glfwGetX11Window(window);
    if (display == nullptr || own == 0) {
        return;
    }
    XFlush(display);  // Xlib's requests go out before these
    xcb_connection_t* connection = XGetXCBConnection(display);
    static const char name[] = "ORVA_SCRATCH";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    if (atom == nullptr) {
        return;
    }
    static const unsigned char zeros[X_INPUT_QUEUE_BYTES] = {};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(own),
                        atom->atom, XCB_ATOM_CARDINAL, 8, X_INPUT_QUEUE_BYTES, zeros);
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 1, static_cast<xcb_window_t>(own), atom->atom,
                         XCB_GET_PROPERTY_TYPE_ANY, 0, X_INPUT_QUEUE_BYTES / 4);
    std::free(atom);
    xcb_flush(connection);
    wait_for_bytes(xcb_get_file_descriptor(connection),
                   static_cast<int>(X_INPUT_QUEUE_BYTES) + REPLY_HEADER_BYTES);
    std::free(xcb_get_property_reply(connection, cookie, nullptr));
}

SecretText g_pasted;

const char* read_clipboard(void* user_data) {
    auto* window = static_cast<GLFWwindow*>(user_data);
    g_pasted.clear();
    const char* text = nullptr;
    {
        // On its way to GLFW the selection passes through the reply XCB
        // received, the copy Xlib makes of the property and, when it comes
        // in pieces, the buffer GLFW grows to join them; all are freed (or
        // moved by realloc) inside this call, unwiped unless the frees wipe.
        const WipingFrees wiping;
        text = glfwGetClipboardString(window);
    }
    overwrite_x_input_queue(window);
    if (text == nullptr) {
        return nullptr;
    }
    g_pasted.assign(text);
    // The string is GLFW's heap copy of the selection, which it frees on the
    // next request; a pasted code must not wait there until then.
    sodium_memzero(const_cast<char*>(text), std::strlen(text));
    return g_pasted.c_str();
}

}  // namespace

void read_clipboard_safely(GLFWwindow* window) {
    ImGuiIO& io = ImGui::GetIO();
    io.ClipboardUserData = window;
    io.GetClipboardTextFn = read_clipboard;
}

void forget_pasted_text() {
    g_pasted.clear();
}

}  // namespace orva
