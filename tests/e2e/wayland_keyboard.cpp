// wayland_keyboard STEP...: types through a virtual keyboard of the Wayland
// compositor WAYLAND_DISPLAY names (wlroots' virtual-keyboard protocol), with
// the default US keymap, so that each key arrives with its own evdev code.
// GLFW tells keys by their evdev code and characters by the keymap; wtype
// uploads a keymap of its own in which the first key it types has code 1
// (Escape to GLFW), so a Tab typed through it arrives as Escape.
//   key:NAME    a key by its keysym name (Tab, space, Return), pressed and released
//   text:TEXT   each character's key (letters, digits, '-', shifted ones with Shift)
//   ctrl:NAME   the key NAME with Ctrl held
// Half a second for the clients to see the new keyboard, then 40 ms between key
// events, a round trip after each; exit 0 once all went out.
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

namespace {

// The protocol's two interfaces, as its XML declares them: the manager's one
// request, create_virtual_keyboard(seat, new id), and the keyboard's four,
// keymap(format, fd, size), key(time, key, state), modifiers(depressed,
// latched, locked, group) and destroy.
const wl_interface* const NO_TYPES[] = {nullptr, nullptr, nullptr, nullptr};
const wl_message KEYBOARD_REQUESTS[] = {
    {"keymap", "uhu", const_cast<const wl_interface**>(NO_TYPES)},
    {"key", "uuu", const_cast<const wl_interface**>(NO_TYPES)},
    {"modifiers", "uuuu", const_cast<const wl_interface**>(NO_TYPES)},
    {"destroy", "", const_cast<const wl_interface**>(NO_TYPES)},
};
const wl_interface KEYBOARD_INTERFACE = {"zwp_virtual_keyboard_v1", 1, 4,
                                         KEYBOARD_REQUESTS,         0, nullptr};
const wl_interface* CREATE_TYPES[] = {&wl_seat_interface, &KEYBOARD_INTERFACE};
const wl_message MANAGER_REQUESTS[] = {{"create_virtual_keyboard", "on", CREATE_TYPES}};
const wl_interface MANAGER_INTERFACE = {
    "zwp_virtual_keyboard_manager_v1", 1, 1, MANAGER_REQUESTS, 0, nullptr};
enum : uint32_t { KEYMAP = 0, KEY = 1, MODIFIERS = 2, DESTROY = 3 };

struct Globals {
    wl_seat* seat = nullptr;
    wl_proxy* manager = nullptr;
};

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, "wl_seat") == 0 && globals->seat == nullptr) {
        globals->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, MANAGER_INTERFACE.name) == 0) {
        globals->manager =
            static_cast<wl_proxy*>(wl_registry_bind(registry, name, &MANAGER_INTERFACE, 1));
    }
}
void on_global_remove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener REGISTRY_LISTENER = {on_global, on_global_remove};

uint32_t now_ms() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

class Typist {
  public:
    Typist(wl_display* display, wl_proxy* keyboard, xkb_keymap* keymap)
        : display_(display), keyboard_(keyboard), keymap_(keymap) {
        shift_ = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
        ctrl_ = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL);
    }

    // The key (evdev code) and level that type `keysym`; false when none does.
    bool find(xkb_keysym_t keysym, uint32_t& key, bool& shifted) const {
        for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap_);
             code <= xkb_keymap_max_keycode(keymap_); ++code) {
            for (xkb_level_index_t level = 0; level < 2; ++level) {
                const xkb_keysym_t* syms = nullptr;
                const int count = xkb_keymap_key_get_syms_by_level(keymap_, code, 0, level, &syms);
                if (count == 1 && syms[0] == keysym) {
                    key = code - 8;
                    shifted = level == 1;
                    return true;
                }
            }
        }
        return false;
    }

    bool tap_with_ctrl(xkb_keysym_t keysym) {
        event(KEY_LEFTCTRL, true);
        modifiers(ctrl_);
        const bool typed = tap(keysym);
        event(KEY_LEFTCTRL, false);
        modifiers(0);
        return typed;
    }

    bool tap(xkb_keysym_t keysym) {
        uint32_t key = 0;
        bool shifted = false;
        if (!find(keysym, key, shifted)) {
            return false;
        }
        if (shifted) {
            event(KEY_LEFTSHIFT, true);
            modifiers(shift_);
        }
        event(key, true);
        event(key, false);
        if (shifted) {
            event(KEY_LEFTSHIFT, false);
            modifiers(0);
        }
        return true;
    }

  private:
    void event(uint32_t key, bool down) {
        wl_proxy_marshal(keyboard_, KEY, now_ms(), key, down ? 1u : 0u);
        settle();
    }
    void modifiers(uint32_t depressed) {
        wl_proxy_marshal(keyboard_, MODIFIERS, depressed, 0u, 0u, 0u);
        settle();
    }
    void settle() {
        wl_display_roundtrip(display_);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }

    wl_display* display_;
    wl_proxy* keyboard_;
    xkb_keymap* keymap_;
    uint32_t shift_ = 0;
    uint32_t ctrl_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "wayland_keyboard: no Wayland display\n");
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &REGISTRY_LISTENER, &globals);
    wl_display_roundtrip(display);
    if (globals.seat == nullptr || globals.manager == nullptr) {
        std::fprintf(stderr, "wayland_keyboard: the compositor offers no virtual keyboard\n");
        return 1;
    }

    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap =
        context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    if (keymap == nullptr) {
        std::fprintf(stderr, "wayland_keyboard: no US keymap (package xkb-data)\n");
        return 1;
    }
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    const std::size_t size = std::strlen(text) + 1;
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text, size) != static_cast<ssize_t>(size)) {
        std::fprintf(stderr, "wayland_keyboard: cannot hand over the keymap\n");
        return 1;
    }
    auto* keyboard = static_cast<wl_proxy*>(wl_proxy_marshal_constructor(
        globals.manager, 0, &KEYBOARD_INTERFACE, globals.seat, nullptr));
    wl_proxy_marshal(keyboard, KEYMAP, static_cast<uint32_t>(WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1), fd,
                     static_cast<uint32_t>(size));
    wl_display_roundtrip(display);
    close(fd);
    // A new keyboard of the seat: the clients learn of it and ask for their
    // own wl_keyboard only after this; a key sent before then reaches none.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    Typist typist(display, keyboard, keymap);
    int status = 0;
    for (int i = 1; i < argc && status == 0; ++i) {
        const std::string_view step = argv[i];
        if (step.starts_with("key:") || step.starts_with("ctrl:")) {
            const bool ctrl = step.starts_with("ctrl:");
            const std::string name(step.substr(ctrl ? 5 : 4));
            const xkb_keysym_t keysym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
            if (keysym == XKB_KEY_NoSymbol ||
                !(ctrl ? typist.tap_with_ctrl(keysym) : typist.tap(keysym))) {
                std::fprintf(stderr, "wayland_keyboard: no key %s\n", name.c_str());
                status = 2;
            }
        } else if (step.starts_with("text:")) {
            for (const char c : step.substr(5)) {
                if (!typist.tap(xkb_utf32_to_keysym(static_cast<unsigned char>(c)))) {
                    std::fprintf(stderr, "wayland_keyboard: no key types %c\n", c);
                    status = 2;
                    break;
                }
            }
        } else {
            std::fprintf(stderr, "wayland_keyboard: key:NAME, ctrl:NAME or text:TEXT, not %s\n",
                         argv[i]);
            status = 2;
        }
    }
    // The last release reaches the window before the keyboard goes away.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    wl_proxy_marshal(keyboard, DESTROY);
    wl_proxy_destroy(keyboard);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    free(text);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return status;
}
