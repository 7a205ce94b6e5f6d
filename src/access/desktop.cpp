#include "access/desktop.hpp"

#include <atk/atk.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "access/accessible.hpp"
#include "access/bridge_loader.hpp"

namespace orva::access {
namespace {

constexpr const char* A11Y_BUS_NAME = "org.a11y.Bus";
constexpr const char* A11Y_BUS_PATH = "/org/a11y/bus";
constexpr const char* STATUS_INTERFACE = "org.a11y.Status";
// A bus launcher that does not answer within this is taken as off.
constexpr int CALL_TIMEOUT_MS = 5000;

// The application object the bridge asks ATK for; one bridge per process.
// Made once and kept: the bridge holds its own reference to the root it was
// started with for as long as the process runs.
AtkObject* g_root = nullptr;
// The bridge is started at most once and never stopped (see bring_down).
bool g_bridge_started = false;

AtkObject* root() {
    return g_root;
}
const gchar* toolkit_name() {
    return "ORVA";
}
const gchar* toolkit_version() {
    return "1";
}

// ATK asks its utility class for the root and the toolkit's name; a toolkit
// of its own sets them, as each toolkit built on ATK does.
void install_atk_util() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = root;
    util->get_toolkit_name = toolkit_name;
    util->get_toolkit_version = toolkit_version;
}

// Whether the session offers a bus where it always does: in the environment
// the session set up, or as the user's own socket in their runtime folder.
// Nothing else is tried, so no bus is ever started for the window (GLib
// would have dbus-launch start one on X11 when neither is there).
bool session_bus_given() {
    const gchar* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && address[0] != '\0') {
        return true;
    }
    const gchar* runtime = g_getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] == '\0') {
        return false;
    }
    const std::string socket = std::string(runtime) + "/bus";
    struct stat info {};
    return lstat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == getuid();
}

AtkRole atk_role(AccessRole role) {
    switch (role) {
        case AccessRole::Heading:
            return ATK_ROLE_HEADING;
        case AccessRole::Label:
            return ATK_ROLE_LABEL;
        case AccessRole::ToggleButton:
            return ATK_ROLE_TOGGLE_BUTTON;
        case AccessRole::PasswordText:
            return ATK_ROLE_PASSWORD_TEXT;
        case AccessRole::PushButton:
        case AccessRole::Expander:  // a button that opens its section
            return ATK_ROLE_PUSH_BUTTON;
        case AccessRole::Status:
            return ATK_ROLE_STATUSBAR;
        case AccessRole::Document:
            return ATK_ROLE_TEXT;
    }
    return ATK_ROLE_UNKNOWN;
}

Shown shown_for(const AccessControl& control) {
    Shown shown;
    shown.role = atk_role(control.role);
    shown.kind = control.role;
    shown.action = control.action;
    // A code field is named by its hint alone (the record never holds more).
    shown.name = control.name;
    shown.description = std::string(control.description);
    shown.readable = control.readable;
    const int left = static_cast<int>(std::floor(control.min.x));
    const int top = static_cast<int>(std::floor(control.min.y));
    shown.box = AtkRectangle{left, top, static_cast<int>(std::ceil(control.max.x)) - left,
                             static_cast<int>(std::ceil(control.max.y)) - top};
    shown.checked = control.checked;
    shown.expanded = control.expanded;
    shown.focused = control.focused;
    return shown;
}

}  // namespace

struct Desktop::State final : Owner {
    std::string name;
    GCancellable* cancellable = nullptr;
    GDBusConnection* bus = nullptr;
    guint watch = 0;
    guint subscription = 0;
    bool status_enabled = false;  // IsEnabled, as last told
    bool status_reader = false;   // ScreenReaderEnabled, as last told
    bool enabled = false;         // either: accessibility is on
    bool window_up = false;       // the window is on the bus: the bridge is up, and on
    bool frame_wanted = false;
    AtkObject* frame = nullptr;
    std::map<std::string, AtkObject*, std::less<>> controls;  // by key, a reference each
    WindowPlace place;

    void window_origin(int& x, int& y) const override {
        x = place.x;
        y = place.y;
    }

    void act(AccessAction action, bool open) override {
        request_access_action(action, open);
        frame_wanted = true;
    }

    void follow_status() {
        if (enabled && !window_up) {
            bring_up();
        } else if (!enabled && window_up) {
            bring_down();
        }
    }

    // The window's frame under the application, and the bridge on the bus
    // the first time.
    void bring_up() {
        install_atk_util();
        if (g_root == nullptr) {
            g_root = new_application(*this, name, {});
        }
        set_owner(g_root, this);
        frame = new_frame(*this, name);
        set_children(g_root, {frame});
        if (!g_bridge_started) {
            const Bridge* bridge = load_bridge();
            if (bridge == nullptr || bridge->init(nullptr, nullptr) != 0) {
                drop_objects();
                return;
            }
            g_bridge_started = true;
        }
        window_up = true;
        frame_wanted = true;  // the tree is filled by the next frame
    }

    // Goes quiet: the frame leaves the application, with every control
    // under it, and no frame is recorded any more. The bridge itself stays
    // up, with the application and no window, as it does in a GTK program:
    // its cleanup (atk_bridge_adaptor_cleanup) cannot be called soundly. It
    // keeps its reference to the root, and its cache's teardown in AT-SPI
    // 2.56 passes each object it still lists to g_object_weak_unref as a
    // null pointer (one GLib critical per object), leaving that object with
    // a weak reference into the freed cache.
    void bring_down() {
        window_up = false;
        drop_objects();
        drop_access_actions();
    }

    // The objects are dropped while the bridge is up: each one the bridge
    // registered leaves its tables through its weak references as it goes.
    // One kept alive a while by a client's lease no longer reaches the state.
    void drop_objects() {
        for (auto& [key, object] : controls) {
            set_owner(object, nullptr);
            g_object_unref(object);
        }
        controls.clear();
        if (g_root != nullptr) {
            set_children(g_root, {});
            set_owner(g_root, nullptr);
        }
        if (frame != nullptr) {
            set_owner(frame, nullptr);
            g_object_unref(frame);
            frame = nullptr;
        }
    }

    // The status's properties, from GetAll or PropertiesChanged.
    void read_status(GVariant* properties) {
        gboolean is_enabled = FALSE;
        gboolean screen_reader = FALSE;
        const bool has_enabled = g_variant_lookup(properties, "IsEnabled", "b", &is_enabled);
        const bool has_reader =
            g_variant_lookup(properties, "ScreenReaderEnabled", "b", &screen_reader);
        if (!has_enabled && !has_reader) {
            return;
        }
        if (has_enabled) {
            status_enabled = is_enabled != FALSE;
        }
        if (has_reader) {
            status_reader = screen_reader != FALSE;
        }
        enabled = status_enabled || status_reader;
        follow_status();
    }
    void ask_status() {
        g_dbus_connection_call(bus, A11Y_BUS_NAME, A11Y_BUS_PATH, "org.freedesktop.DBus.Properties",
                               "GetAll", g_variant_new("(s)", STATUS_INTERFACE),
                               G_VARIANT_TYPE("(a{sv})"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                               CALL_TIMEOUT_MS, cancellable, on_status, this);
    }

    static void on_status(GObject* source, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (reply == nullptr) {
            // Cancelled (the state is gone) or no answer: nothing changes.
            g_error_free(error);
            return;
        }
        GVariant* properties = g_variant_get_child_value(reply, 0);
        static_cast<State*>(data)->read_status(properties);
        g_variant_unref(properties);
        g_variant_unref(reply);
    }

    static void on_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                           GVariant* parameters, gpointer data) {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) {
            return;
        }
        GVariant* changed = g_variant_get_child_value(parameters, 1);
        static_cast<State*>(data)->read_status(changed);
        g_variant_unref(changed);
    }

    static void on_appeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer data) {
        auto* state = static_cast<State*>(data);
        if (state->subscription == 0) {
            state->subscription = g_dbus_connection_signal_subscribe(
                state->bus, owner, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                A11Y_BUS_PATH, STATUS_INTERFACE, G_DBUS_SIGNAL_FLAGS_NONE, on_changed, state,
                nullptr);
        }
        state->ask_status();
    }

    static void on_vanished(GDBusConnection*, const gchar*, gpointer data) {
        auto* state = static_cast<State*>(data);
        if (state->subscription != 0 && state->bus != nullptr) {
            g_dbus_connection_signal_unsubscribe(state->bus, state->subscription);
            state->subscription = 0;
        }
        state->status_enabled = false;
        state->status_reader = false;
        state->enabled = false;
        state->follow_status();
    }

    static void on_bus(GObject*, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        GDBusConnection* bus = g_bus_get_finish(result, &error);
        if (bus == nullptr) {
            g_error_free(error);  // no bus after all: the window goes on without
            return;
        }
        auto* state = static_cast<State*>(data);
        state->bus = bus;
        // The launcher is not started for the window: a screen reader starts it.
        state->watch =
            g_bus_watch_name_on_connection(bus, A11Y_BUS_NAME, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                           on_appeared, on_vanished, state, nullptr);
    }

    void publish(const AccessRecord& record, const WindowPlace& where) {
        place = where;
        // The last record's view of the opened text may point at storage this
        // frame released; nothing reads it while the new record is told.
        for (auto& [key, object] : controls) {
            forget_readable(object);
        }
        set_frame_place(frame, where.width, where.height, where.focused);
        std::vector<AtkObject*> children;
        std::vector<Shown> shown;
        children.reserve(record.controls.size());
        shown.reserve(record.controls.size());
        std::map<std::string, AtkObject*, std::less<>> kept;
        for (const AccessControl& control : record.controls) {
            if (kept.find(control.key) != kept.end()) {
                continue;  // a key is one control
            }
            AtkObject* object = nullptr;
            const auto found = controls.find(control.key);
            if (found != controls.end()) {
                object = found->second;
                controls.erase(found);
            } else {
                object = new_accessible(*this, atk_role(control.role), control.name);
            }
            kept.emplace(std::string(control.key), object);
            children.push_back(object);
            shown.push_back(shown_for(control));
            // Only the active window's control has the focus, as a desktop has it.
            shown.back().focused = shown.back().focused && where.focused;
        }
        // What loses the focus says so before what gains it.
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (!shown[i].focused) {
                set_shown(children[i], shown[i]);
            }
        }
        set_children(frame, children);
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (shown[i].focused) {
                set_shown(children[i], shown[i]);
            }
        }
        for (auto& [key, object] : controls) {
            g_object_unref(object);
        }
        controls = std::move(kept);
    }
};

Desktop::Desktop(std::string_view app_name) : state_(std::make_unique<State>()) {
    state_->name = std::string(app_name);
    if (!session_bus_given()) {
        return;
    }
    state_->cancellable = g_cancellable_new();
    g_bus_get(G_BUS_TYPE_SESSION, state_->cancellable, State::on_bus, state_.get());
}

Desktop::~Desktop() {
    State& state = *state_;
    if (state.cancellable == nullptr) {
        return;
    }
    if (state.window_up) {
        state.bring_down();
    }
    g_cancellable_cancel(state.cancellable);
    if (state.watch != 0) {
        g_bus_unwatch_name(state.watch);
    }
    if (state.subscription != 0) {
        g_dbus_connection_signal_unsubscribe(state.bus, state.subscription);
    }
    // Cancelled calls still end through their callbacks, which find nothing
    // left to do; run them before the state goes.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (state.bus != nullptr) {
        g_object_unref(state.bus);
    }
    g_object_unref(state.cancellable);
}

bool Desktop::watching() const {
    return state_->cancellable != nullptr;
}

bool Desktop::active() const {
    return state_->window_up;
}

bool Desktop::take_frame_wanted() {
    const bool wanted = state_->frame_wanted;
    state_->frame_wanted = false;
    return wanted;
}

bool Desktop::wait(int display_fd, int other_fd, int timeout_ms) {
    GMainContext* context = g_main_context_default();
    if (!g_main_context_acquire(context)) {
        return false;
    }
    gint priority = 0;
    g_main_context_prepare(context, &priority);
    std::vector<GPollFD> fds(8);
    gint timeout = -1;
    gint count = 0;
    while ((count = g_main_context_query(context, priority, &timeout, fds.data(),
                                         static_cast<gint>(fds.size()))) >
           static_cast<gint>(fds.size())) {
        fds.resize(static_cast<std::size_t>(count));
    }
    fds.resize(static_cast<std::size_t>(count));
    gint wait_ms = timeout_ms;
    if (timeout >= 0 && (wait_ms < 0 || timeout < wait_ms)) {
        wait_ms = timeout;
    }
    // The descriptors of the caller's go after the context's, which are
    // checked alone below.
    if (other_fd >= 0) {
        fds.push_back(GPollFD{other_fd, G_IO_IN, 0});
    }
    if (display_fd >= 0) {
        fds.push_back(GPollFD{display_fd, G_IO_IN, 0});
    }
    g_poll(fds.data(), static_cast<guint>(fds.size()), wait_ms);
    const bool display_ready = display_fd >= 0 && fds.back().revents != 0;
    fds.resize(static_cast<std::size_t>(count));
    if (g_main_context_check(context, priority, fds.data(), count)) {
        g_main_context_dispatch(context);
    }
    g_main_context_release(context);
    return display_ready;
}

void Desktop::serve() {
    if (!watching()) {
        return;
    }
    // Bounded: a flood of calls cannot hold the window's frames back.
    for (int i = 0; i < 64 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

void Desktop::publish(const AccessRecord& record, const WindowPlace& place) {
    if (state_->window_up) {
        state_->publish(record, place);
    }
}

}  // namespace orva::access
