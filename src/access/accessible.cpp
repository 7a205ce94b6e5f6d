/*
 * Presents a window's controls to assistive technology through ATK, as a tree of GObjects that
 * each carry a Node with the last state they were given. State comes in through set_shown, which
 * stores the new Shown and emits signals for the differences, and set_children does the same for
 * the tree. The ATK callbacks only read the Node when a client asks, and requests to focus or act
 * go back to the Owner. An object must be created before it is given state or children, and its
 * Owner has to stay alive or be cleared with set_owner.
 */
#include "access/accessible.hpp"

#include <algorithm>

namespace orva::access {

// The C++ state behind one accessible. The owner pointer is borrowed and may be null, so the
// callbacks that use it test it first.
struct Node {
    Owner* owner = nullptr;
    Shown shown;
    std::vector<AtkObject*> children;  // one reference each
};

}  // namespace orva::access

using orva::AccessAction;
using orva::AccessRole;
using orva::access::Node;
using orva::access::Shown;

// GObject allocates this struct as raw memory and runs no C++ constructors, so the state with
// strings and vectors sits behind a pointer. The parent must stay the first member: the casts
// between AtkObject and OrvaAccessible rely on both having the same address.
struct OrvaAccessible {
    AtkObject parent;
    Node* node;
};

struct OrvaAccessibleClass {
    AtkObjectClass parent_class;
};

// Declared ahead because the type definition below names them before their bodies appear.
static void orva_accessible_component_init(AtkComponentIface* iface);
static void orva_accessible_action_init(AtkActionIface* iface);
static void orva_accessible_text_init(AtkTextIface* iface);

// AtkWindow has signals but no methods to fill in. Implementing it is what makes ATK_IS_WINDOW
// true for a frame and lets set_shown emit "activate" and "deactivate" on it.
static void orva_frame_window_init(AtkWindowIface*) {}

// The frame: an accessible that is a window, whose activation a screen reader
// follows to know which window the focus events belong to.
struct OrvaFrame {
    OrvaAccessible parent;
};
struct OrvaFrameClass {
    OrvaAccessibleClass parent_class;
};

G_DEFINE_TYPE_WITH_CODE(OrvaAccessible, orva_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, orva_accessible_component_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, orva_accessible_action_init)
                                G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, orva_accessible_text_init))

G_DEFINE_TYPE_WITH_CODE(OrvaFrame, orva_frame, orva_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_WINDOW, orva_frame_window_init))

static void orva_frame_init(OrvaFrame*) {}
// Nothing to override: GObject starts a derived class from a copy of its parent's class, so a
// frame already answers with the callbacks set in orva_accessible_class_init.
static void orva_frame_class_init(OrvaFrameClass*) {}

// Takes an untyped pointer because the component, action and text callbacks receive the same
// instance under their interface's type. Nothing is checked here, so the object must be an
// OrvaAccessible or an OrvaFrame.
static Node& node_of(gpointer object) {
    return *reinterpret_cast<OrvaAccessible*>(object)->node;
}

// Runs inside g_object_new, for frames too since their base is initialised first, so node_of works
// as soon as an object exists.
static void orva_accessible_init(OrvaAccessible* self) {
    self->node = new Node;
}

// Runs when the last reference goes. It gives back the reference held on each child, then chains
// up so that ATK can release its own fields.
static void finalize(GObject* object) {
    Node* node = reinterpret_cast<OrvaAccessible*>(object)->node;
    for (AtkObject* child : node->children) {
        g_object_unref(child);
    }
    delete node;
    G_OBJECT_CLASS(orva_accessible_parent_class)->finalize(object);
}

static gint n_children(AtkObject* object) {
    return static_cast<gint>(node_of(object).children.size());
}

// The caller receives a new reference and must release it. An index outside the list gives null.
static AtkObject* ref_child(AtkObject* object, gint index) {
    const auto& children = node_of(object).children;
    if (index < 0 || static_cast<std::size_t>(index) >= children.size()) {
        return nullptr;
    }
    return ATK_OBJECT(g_object_ref(children[static_cast<std::size_t>(index)]));
}

// Tells three cases apart: -1 without a parent or when the parent's list does not hold this
// object, 0 under a parent of a foreign type, whose Node cannot be read, and otherwise the
// position in the list.
static gint index_in_parent(AtkObject* object) {
    AtkObject* parent = object->accessible_parent;
    if (parent == nullptr || !G_TYPE_CHECK_INSTANCE_TYPE(parent, orva_accessible_get_type())) {
        return parent == nullptr ? -1 : 0;
    }
    const auto& siblings = node_of(parent).children;
    const auto found = std::find(siblings.begin(), siblings.end(), object);
    return found == siblings.end() ? -1 : static_cast<gint>(found - siblings.begin());
}

static bool takes_focus(const Shown& shown) {
    return shown.action != AccessAction::None;
}

// Builds on the set the ATK base class returns, which the caller then owns. It is worked out from
// the Node on every call, so it agrees with the last set_shown.
static AtkStateSet* ref_state_set(AtkObject* object) {
    AtkStateSet* set = ATK_OBJECT_CLASS(orva_accessible_parent_class)->ref_state_set(object);
    const Shown& shown = node_of(object).shown;
    atk_state_set_add_state(set, ATK_STATE_VISIBLE);
    atk_state_set_add_state(set, ATK_STATE_SHOWING);
    atk_state_set_add_state(set, ATK_STATE_ENABLED);
    atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
    switch (shown.role) {
        case ATK_ROLE_FRAME:
            if (shown.active) {
                atk_state_set_add_state(set, ATK_STATE_ACTIVE);
            }
            atk_state_set_add_state(set, ATK_STATE_RESIZABLE);
            break;
        case ATK_ROLE_PASSWORD_TEXT:
            atk_state_set_add_state(set, ATK_STATE_EDITABLE);
            atk_state_set_add_state(set, ATK_STATE_SINGLE_LINE);
            break;
        case ATK_ROLE_TOGGLE_BUTTON:
            atk_state_set_add_state(set, ATK_STATE_CHECKABLE);
            if (shown.checked) {
                atk_state_set_add_state(set, ATK_STATE_CHECKED);
                atk_state_set_add_state(set, ATK_STATE_PRESSED);
            }
            break;
        case ATK_ROLE_TEXT:
            atk_state_set_add_state(set, ATK_STATE_READ_ONLY);
            atk_state_set_add_state(set, ATK_STATE_MULTI_LINE);
            break;
        default:
            break;
    }
    // Expandability follows the kind while the switch above follows the role, so one control can
    // be both, such as a toggle button that is also expandable.
    if (shown.kind == AccessRole::Expander && shown.role != ATK_ROLE_FRAME) {
        atk_state_set_add_state(set, ATK_STATE_EXPANDABLE);
        if (shown.expanded) {
            atk_state_set_add_state(set, ATK_STATE_EXPANDED);
        }
    }
    // Focus is reported only for a control with an action; a focused flag on a plain label adds no
    // state.
    if (takes_focus(shown)) {
        atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
        if (shown.focused) {
            atk_state_set_add_state(set, ATK_STATE_FOCUSED);
        }
    }
    return set;
}

// Allocated with GLib throughout because the receiver frees the set with GLib's functions.
static AtkAttributeSet* add_attribute(AtkAttributeSet* set, const char* name, const char* value) {
    auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    attribute->name = g_strdup(name);
    attribute->value = g_strdup(value);
    return g_slist_append(set, attribute);
}

// The status area is a polite live region: a client reads out each change.
static AtkAttributeSet* get_attributes(AtkObject* object) {
    const Shown& shown = node_of(object).shown;
    AtkAttributeSet* set = nullptr;
    if (shown.kind == AccessRole::Status && shown.role == ATK_ROLE_STATUSBAR) {
        set = add_attribute(set, "live", "polite");
        set = add_attribute(set, "container-live", "polite");
        // Atomic asks the client to read the whole status again, not only the part that changed.
        set = add_attribute(set, "atomic", "true");
        set = add_attribute(set, "container-atomic", "true");
    }
    if (shown.role == ATK_ROLE_HEADING) {
        set = add_attribute(set, "level", "1");
    }
    return set;
}

static void orva_accessible_class_init(OrvaAccessibleClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = finalize;
    AtkObjectClass* atk_class = ATK_OBJECT_CLASS(klass);
    atk_class->get_n_children = n_children;
    atk_class->ref_child = ref_child;
    atk_class->get_index_in_parent = index_in_parent;
    atk_class->ref_state_set = ref_state_set;
    atk_class->get_attributes = get_attributes;
}

// Component: where the control is drawn.

static void get_extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                        AtkCoordType coord_type) {
    const Node& node = node_of(component);
    // The box is kept in window coordinates, and only a screen request adds the window's origin.
    // With box.x 20 and an origin of 300, a client gets 320 for the screen and 20 otherwise.
    gint left = node.shown.box.x;
    gint top = node.shown.box.y;
    if (coord_type == ATK_XY_SCREEN && node.owner != nullptr) {
        int origin_x = 0;
        int origin_y = 0;
        node.owner->window_origin(origin_x, origin_y);
        left += origin_x;
        top += origin_y;
    }
    // The controls' parent, the frame, covers the window from its corner, so
    // their place in it is their place in the window.
    if (x != nullptr) {
        *x = left;
    }
    if (y != nullptr) {
        *y = top;
    }
    if (width != nullptr) {
        *width = node.shown.box.width;
    }
    if (height != nullptr) {
        *height = node.shown.box.height;
    }
}

// Limited to the two code fields because do_action sends every other action through the same act
// call: passing a button's action from here would press it instead of focusing it.
static gboolean grab_focus(AtkComponent* component) {
    Node& node = node_of(component);
    const AccessAction action = node.shown.action;
    if (node.owner == nullptr ||
        (action != AccessAction::FocusCode && action != AccessAction::FocusNewCode)) {
        return FALSE;
    }
    node.owner->act(action, false);
    return TRUE;
}

static AtkLayer get_layer(AtkComponent*) {
    return ATK_LAYER_WIDGET;
}

static void orva_accessible_component_init(AtkComponentIface* iface) {
    iface->get_extents = get_extents;
    iface->grab_focus = grab_focus;
    iface->get_layer = get_layer;
}

// Action: the one default action of a button, toggle, header or field.

static gint n_actions(AtkAction* action) {
    // At most one action exists, which is why action_name and do_action accept index 0 alone.
    return node_of(action).shown.action == AccessAction::None ? 0 : 1;
}

static const gchar* action_name(AtkAction* action, gint index) {
    const Shown& shown = node_of(action).shown;
    if (index != 0 || shown.action == AccessAction::None) {
        return nullptr;
    }
    switch (shown.role) {
        case ATK_ROLE_PASSWORD_TEXT:
            return "activate";
        case ATK_ROLE_TOGGLE_BUTTON:
            return "toggle";
        default:
            return shown.kind == AccessRole::Expander ? "activate" : "click";
    }
}

static gboolean do_action(AtkAction* action, gint index) {
    Node& node = node_of(action);
    if (index != 0 || node.owner == nullptr || node.shown.action == AccessAction::None) {
        return FALSE;
    }
    // The second argument is the opposite of the present expansion: a collapsed header passes
    // true, an expanded one false. The stored state is not touched here; it changes through
    // set_shown.
    node.owner->act(node.shown.action, !node.shown.expanded);
    return TRUE;
}

static void orva_accessible_action_init(AtkActionIface* iface) {
    iface->get_n_actions = n_actions;
    iface->get_name = action_name;
    iface->do_action = do_action;
}

// Text: what a label, the status or the configuration reads. A code field's
// text is always empty: neither its characters nor their count are told.

static std::string_view text_of(const Shown& shown) {
    // Tested before anything else, so every text callback sees an empty text for a code field,
    // whatever its Shown holds. The result is a view into the Node and must be used before the
    // next set_shown or forget_readable.
    if (shown.role == ATK_ROLE_PASSWORD_TEXT) {
        return {};
    }
    if (shown.kind == AccessRole::Document) {
        return shown.readable;
    }
    return shown.name;
}

static gint character_count(AtkText* text) {
    const std::string_view whole = text_of(node_of(text).shown);
    // ATK counts characters, not bytes: "né" is three bytes and counts as 2. The size is passed
    // along because a view need not end in a zero byte.
    return static_cast<gint>(g_utf8_strlen(whole.data(), static_cast<gssize>(whole.size())));
}

// The bytes of characters [start, end) of `whole`; end -1: to the end.
static std::string_view characters(std::string_view whole, gint start, gint end) {
    const gint count =
        static_cast<gint>(g_utf8_strlen(whole.data(), static_cast<gssize>(whole.size())));
    // After these clamps both ends lie within the text, or start is not below end.
    if (end < 0 || end > count) {
        end = count;
    }
    if (start < 0) {
        start = 0;
    }
    // Must come before the pointer steps: it catches an empty text, whose view may have a null
    // pointer, and a start past the end, which would walk out of the text.
    if (start >= end) {
        return {};
    }
    // Turns character offsets into byte positions. For "né!" with start 1 and end 2, first is at
    // byte 1 and last at byte 3, so the view holds the two bytes of "é".
    const char* first = g_utf8_offset_to_pointer(whole.data(), start);
    const char* last = g_utf8_offset_to_pointer(whole.data(), end);
    return {first, static_cast<std::size_t>(last - first)};
}

static gchar* get_text(AtkText* text, gint start, gint end) {
    const std::string_view part = characters(text_of(node_of(text).shown), start, end);
    return g_strndup(part.data(), part.size());
}

static gunichar character_at(AtkText* text, gint offset) {
    // Offset 3 in a text of three characters asks for [3, 4), which is clamped to nothing and
    // gives 0.
    const std::string_view part = characters(text_of(node_of(text).shown), offset, offset + 1);
    return part.empty() ? 0 : g_utf8_get_char(part.data());
}

// The whole text is one line, sentence and paragraph: enough for a client
// that reads by line, and nothing is hidden by it.
static gchar* string_at(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start,
                        gint* end) {
    const std::string_view whole = text_of(node_of(text).shown);
    const gint count =
        static_cast<gint>(g_utf8_strlen(whole.data(), static_cast<gssize>(whole.size())));
    if (granularity == ATK_TEXT_GRANULARITY_CHAR && offset >= 0 && offset < count) {
        *start = offset;
        *end = offset + 1;
    } else {
        *start = 0;
        *end = count;
    }
    // Cut with the same offsets that are handed back, so the reported range always matches the
    // returned text.
    const std::string_view part = characters(whole, *start, *end);
    return g_strndup(part.data(), part.size());
}

static gint caret_offset(AtkText*) {
    // A constant, so the caret in a code field cannot give away how many characters were typed.
    return 0;
}

static void orva_accessible_text_init(AtkTextIface* iface) {
    iface->get_text = get_text;
    iface->get_character_count = character_count;
    iface->get_character_at_offset = character_at;
    iface->get_string_at_offset = string_at;
    iface->get_caret_offset = caret_offset;
}

// Silent when nothing changed, so repeated set_shown calls do not make a client announce the same
// state again.
static void tell_state(AtkObject* object, AtkStateType state, bool before, bool now) {
    if (before != now) {
        atk_object_notify_state_change(object, state, now ? TRUE : FALSE);
    }
}

namespace orva::access {

// Fills the Node directly rather than through set_shown, as there is no earlier state to compare
// with. The caller owns the one reference returned.
static AtkObject* new_object(GType type, Owner& owner, AtkRole role, std::string_view name) {
    auto* object = ATK_OBJECT(g_object_new(type, nullptr));
    Node& node = node_of(object);
    node.owner = &owner;
    node.shown.role = role;
    node.shown.name = std::string(name);
    atk_object_set_role(object, role);
    // The view may lack a terminating zero byte, which ATK's C string needs.
    const std::string terminated(name);
    atk_object_set_name(object, terminated.c_str());
    return object;
}

AtkObject* new_accessible(Owner& owner, AtkRole role, std::string_view name) {
    return new_object(orva_accessible_get_type(), owner, role, name);
}

AtkObject* new_frame(Owner& owner, std::string_view name) {
    return new_object(orva_frame_get_type(), owner, ATK_ROLE_FRAME, name);
}

AtkObject* new_application(Owner& owner, std::string_view name,
                           const std::vector<AtkObject*>& children) {
    AtkObject* application = new_accessible(owner, ATK_ROLE_APPLICATION, name);
    // The list takes references of its own, so the caller still holds, and must release, those it
    // had on the children.
    set_children(application, children);
    return application;
}

// Null detaches the object. A client's reference can keep an accessible alive after its owner is
// gone; once detached, actions and focus requests return FALSE and the window's origin is no
// longer asked for.
void set_owner(AtkObject* object, Owner* owner) {
    node_of(object).owner = owner;
}

const Shown& shown_of(AtkObject* object) {
    return node_of(object).shown;
}

// Empties the readable text without any signal; a document then reads as empty until set_shown
// supplies a text again.
void forget_readable(AtkObject* object) {
    node_of(object).shown.readable = {};
}

void set_shown(AtkObject* object, const Shown& shown) {
    Node& node = node_of(object);
    // A full copy, since the Node is overwritten before any signal goes out. That order matters: a
    // handler may query the object at once and must find the new state.
    const Shown before = node.shown;
    node.shown = shown;
    if (before.role != shown.role) {
        // The role lives both in the Node and in ATK's own object, and the two have to be kept
        // equal.
        atk_object_set_role(object, shown.role);
    }
    if (before.name != shown.name) {
        atk_object_set_name(object, shown.name.c_str());
        // A text that changed as a whole: what a live region reads out.
        if (shown.role != ATK_ROLE_PASSWORD_TEXT && shown.kind != AccessRole::Document) {
            // Lengths are in characters, and the removal goes out before the insertion. A change
            // from "né" to "ok!" tells of 2 characters removed at 0, then 3 inserted at 0.
            const gint removed = static_cast<gint>(
                g_utf8_strlen(before.name.data(), static_cast<gssize>(before.name.size())));
            const gint added = static_cast<gint>(
                g_utf8_strlen(shown.name.data(), static_cast<gssize>(shown.name.size())));
            g_signal_emit_by_name(object, "text-remove::system", 0, removed, before.name.c_str());
            g_signal_emit_by_name(object, "text-insert::system", 0, added, shown.name.c_str());
        }
    }
    if (before.description != shown.description) {
        atk_object_set_description(object, shown.description.c_str());
    }
    tell_state(object, ATK_STATE_CHECKED, before.checked, shown.checked);
    tell_state(object, ATK_STATE_EXPANDED, before.expanded, shown.expanded);
    if (before.box.x != shown.box.x || before.box.y != shown.box.y ||
        before.box.width != shown.box.width || before.box.height != shown.box.height) {
        // The signal takes a pointer to a rectangle that is not const; emission finishes before
        // this local copy goes away.
        AtkRectangle box = shown.box;
        g_signal_emit_by_name(object, "bounds-changed", &box);
    }
    if (before.active != shown.active) {
        atk_object_notify_state_change(object, ATK_STATE_ACTIVE, shown.active ? TRUE : FALSE);
        // Only a type that implements AtkWindow has these two signals, so other objects report
        // just the state change.
        if (ATK_IS_WINDOW(object)) {
            g_signal_emit_by_name(object, shown.active ? "activate" : "deactivate");
        }
    }
    // Told last, so a client that announces the control on focus has already heard of its new
    // name, role and bounds.
    tell_state(object, ATK_STATE_FOCUSED, before.focused, shown.focused);
}

void set_children(AtkObject* parent, const std::vector<AtkObject*>& children) {
    Node& node = node_of(parent);
    std::vector<AtkObject*> old = node.children;
    // References to the new children are taken before the old ones are dropped, so a child in both
    // lists cannot reach zero in between.
    for (AtkObject* child : children) {
        g_object_ref(child);
    }
    // Gone first, from the highest index down, then the new ones in order.
    for (std::size_t i = old.size(); i-- > 0;) {
        // Going downwards keeps i valid in the shrinking list, as only higher entries have been
        // erased. Replacing A, B, C by B, E reports C gone at 2, then A gone at 0, and later E
        // added at 1.
        if (std::find(children.begin(), children.end(), old[i]) == children.end()) {
            node.children.erase(node.children.begin() + static_cast<std::ptrdiff_t>(i));
            g_signal_emit_by_name(parent, "children-changed::remove", static_cast<guint>(i),
                                  old[i]);
        }
    }
    // Installed whole before the additions are announced, so a client that asks for the child at
    // the announced index finds it.
    node.children = children;
    for (std::size_t i = 0; i < children.size(); ++i) {
        // ATK makes the child hold a reference to its parent while the parent's list holds one to
        // the child. Neither is freed until set_children takes the child out of the list.
        if (atk_object_get_parent(children[i]) != parent) {
            atk_object_set_parent(children[i], parent);
        }
        if (std::find(old.begin(), old.end(), children[i]) == old.end()) {
            g_signal_emit_by_name(parent, "children-changed::add", static_cast<guint>(i),
                                  children[i]);
        }
    }
    // Released only now, so that removed children were still alive while their signals were
    // handled.
    for (AtkObject* child : old) {
        g_object_unref(child);
    }
}

// The live list, without added references: the next set_children changes it, so copy it before
// calling that in a loop.
const std::vector<AtkObject*>& children_of(AtkObject* parent) {
    return node_of(parent).children;
}

void set_frame_place(AtkObject* frame, int width, int height, bool active) {
    // Works on a copy and goes through set_shown, which needs the old state intact to see what
    // changed. Calling this with the same size and activity emits nothing.
    Shown shown = shown_of(frame);
    shown.box = AtkRectangle{0, 0, width, height};
    shown.active = active;
    set_shown(frame, shown);
}

}  // namespace orva::access
