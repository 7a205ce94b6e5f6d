// Tab, Shift+Tab, Space and Enter through the real frame, as a keyboard user
// goes through the window.
#include <string>
#include <variant>
#include <vector>

#include <imgui.h>
#include "toolkit/imgui_internals.hpp"
#include "toolkit/io_input.hpp"
#include "toolkit/keys.hpp"

#include "frame_harness.hpp"
#include "safe/open_error.hpp"
#include "safe/operations.hpp"
#include "safe/sealing.hpp"
#include "safe/vault_reader.hpp"
#include "toolkit/key_taps.hpp"

namespace orva::testing {
namespace {

class TabOrder : public FrameTest {
  protected:
    // The control that shows the keyboard focus frame, by its probe name; ""
    // while no focus frame shows.
    std::string focused() const {
        return probe_name(GImGui->NavDisableHighlight ? 0 : GImGui->NavId);
    }
    // The field that has the caret, or "".
    std::string editing() const { return probe_name(GImGui->ActiveId); }

    void tab(int direction) { direction > 0 ? key(ImGuiKey_Tab) : shift_key(ImGuiKey_Tab); }

    void set_create_open(bool open) {
        if (item("create_header").on != open) {
            click("create_header");
        }
    }

  private:
    std::string probe_name(ImGuiID id) const {
        if (id == 0) {
            return "";
        }
        for (const ProbedItem& drawn : probe().items) {
            if (drawn.id == id) {
                return drawn.name;
            }
        }
        return "(an item without a probe)";
    }
};

bool is_field(const std::string& name) {
    return name == "code_field" || name == "new_code_field";
}

// From the access-code field, round the whole window and back to it, in both
// directions, with Create closed and open. Each field reached takes the caret
// at once with its code selected, as desktop fields do: what is typed there
// replaces it, and Tab leaves no tab character behind.
TEST_F(TabOrder, VisitsEveryControlInReadingOrderAndWraps) {
    struct Tour {
        bool create_open;
        int direction;
        std::vector<std::string> stops;
    };
    const std::vector<Tour> tours{
        {false,
         1,
         {"open_button", "create_header", "how_header", "toggle_uk", "toggle_en", "code_field"}},
        {false,
         -1,
         {"toggle_en", "toggle_uk", "how_header", "create_header", "open_button", "code_field"}},
        {true,
         1,
         {"open_button", "create_header", "new_code_field", "create_button", "how_header",
          "toggle_uk", "toggle_en", "code_field"}},
        {true,
         -1,
         {"toggle_en", "toggle_uk", "how_header", "create_button", "new_code_field",
          "create_header", "open_button", "code_field"}},
    };
    char letter = 'a';
    for (const Tour& tour : tours) {
        SCOPED_TRACE(std::string(tour.create_open ? "Create open" : "Create closed") +
                     (tour.direction > 0 ? ", Tab" : ", Shift+Tab"));
        set_create_open(tour.create_open);
        click("code_field");
        for (const std::string& stop : tour.stops) {
            SCOPED_TRACE("to " + stop);
            tab(tour.direction);
            ASSERT_EQ(focused(), stop);
            EXPECT_EQ(editing(), is_field(stop) ? stop : "");
            if (is_field(stop)) {
                const std::string typed(1, letter++);
                type(typed.c_str());
                EXPECT_EQ(stop == "code_field" ? app().code : app().new_code, typed);
            }
        }
        EXPECT_TRUE(std::holds_alternative<Idle>(app().status));
    }
}

// Leaving the access-code field with Tab, either way, raises no open request
// (neither in that frame nor in the next ones) and takes the caret away.
TEST_F(TabOrder, LeavingTheAccessCodeFieldRaisesNoRequest) {
    type("code");
    for (int direction : {1, -1}) {
        SCOPED_TRACE(direction);
        click("code_field");
        ASSERT_EQ(editing(), "code_field");
        tab(direction);
        for (int i = 0; i < 3; ++i) {
            frame();
        }
        EXPECT_EQ(editing(), "");
        EXPECT_EQ(focused(), direction > 0 ? "open_button" : "toggle_en");
        EXPECT_TRUE(std::holds_alternative<Idle>(app().status));
    }
    EXPECT_EQ(app().code, "code");
}

// The arrow keys go on from where Tab put the focus.
TEST_F(TabOrder, ArrowKeysMoveOnFromTheControlTabbedTo) {
    shift_key(ImGuiKey_Tab);
    ASSERT_EQ(focused(), "toggle_en");
    key(ImGuiKey_LeftArrow);
    EXPECT_EQ(focused(), "toggle_uk");
}

// Keys typed faster than a frame (an auto-typing tool, a remote desktop that
// sends its events in batches, xdotool), fed as the window feeds ImGui,
// through the key feed (the key taps on ImGui 1.86, ImGui's own queue later),
// with Shift's state derived from its key as the GLFW backend derives it, then
// frames until nothing waits: each Tab moves the focus once, with Shift as it
// was when the Tab went down. From Open: a Shift+Tab whose Shift went down a
// frame earlier goes back, whether Shift is let go after Tab or before; two
// Tabs go forwards twice; a Tab then a Shift+Tab come back.
TEST_F(TabOrder, KeysTypedFasterThanAFrameEachMoveTheFocus) {
    ImGuiIO& io = ImGui::GetIO();
    constexpr int SHIFT = test::IoKeySink::LEFT_SHIFT;
    const int tab_key = ImGuiKey_Tab;
    using Action = KeyTaps::Action;
    struct Key {
        int key;
        Action action;
    };
    const Key shift_down{SHIFT, Action::Press};
    const Key shift_up{SHIFT, Action::Release};
    const Key tab_down{tab_key, Action::Press};
    const Key tab_up{tab_key, Action::Release};
    const struct {
        const char* name;
        std::vector<Key> before;  // given to a frame of its own first
        std::vector<Key> keys;    // all between two frames
        const char* focus;
    } cases[] = {
        {"Shift, then Tab and both up", {shift_down}, {tab_down, tab_up, shift_up}, "code_field"},
        {"Shift, then Tab rolled over: Shift up before Tab",
         {shift_down},
         {tab_down, shift_up, tab_up},
         "code_field"},
        {"Tab, Tab", {}, {tab_down, tab_up, tab_down, tab_up}, "how_header"},
        {"Tab, Shift+Tab",
         {},
         {tab_down, tab_up, shift_down, tab_down, tab_up, shift_up},
         "open_button"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto feed = [&](const std::vector<Key>& keys_typed) {
            for (const Key& k : keys_typed) {
                keys().key(k.key, 0, k.action, 0);
            }
        };
        click("code_field");
        tab(1);
        ASSERT_EQ(focused(), "open_button");

        feed(c.before);
        (void)frame_then_waiting_keys();
        feed(c.keys);
        int frames = 0;
        while (frame_then_waiting_keys()) {
            ASSERT_LT(++frames, 10) << "key events still wait";
        }
        frame();
        EXPECT_EQ(focused(), c.focus);
        EXPECT_FALSE(toolkit::key_is_down(tab_key));
        EXPECT_FALSE(io.KeyShift) << "a release never reached ImGui";
    }
}

// Typing faster than a frame, fed as the window feeds ImGui through KeyTaps
// (each letter its key down, its character, its key up), then frames until
// nothing waits: the code is what was typed, in the order it was typed, though
// ImGui takes a frame's characters before its keys and takes none in the frame
// in which a field takes the caret.
TEST_F(TabOrder, TextTypedFasterThanAFrameGoesInInOrder) {
    using Action = KeyTaps::Action;
    struct Input {
        int key;
        Action action;
        unsigned character;
    };
    const auto letter = [](char c) {
        const int key = toolkit::letter_key(c);
        return std::vector<Input>{{key, Action::Press, 0},
                                  {0, Action::Character, static_cast<unsigned>(c)},
                                  {key, Action::Release, 0}};
    };
    const auto tap = [](int key) {
        return std::vector<Input>{{key, Action::Press, 0}, {key, Action::Release, 0}};
    };
    const auto join = [](std::initializer_list<std::vector<Input>> parts) {
        std::vector<Input> all;
        for (const auto& part : parts) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    };
    const int backspace = ImGuiKey_Backspace;
    const int left = ImGuiKey_LeftArrow;
    const int tab_key = ImGuiKey_Tab;
    constexpr int CTRL = test::IoKeySink::LEFT_CTRL;
    const struct {
        const char* name;
        bool from_the_toggle;  // else from inside the access-code field
        bool create_open;      // the new-code field drawn after it
        std::vector<Input> inputs;
        const char* code;
    } cases[] = {
        {"a b Backspace c", false, false,
         join({letter('a'), letter('b'), tap(backspace), letter('c')}), "ac"},
        {"a b Left c", false, false, join({letter('a'), letter('b'), tap(left), letter('c')}),
         "acb"},
        {"a, then c typed while Backspace is held", false, false,
         join({letter('a'),
               {{backspace, Action::Press, 0},
                {toolkit::letter_key('c'), Action::Press, 0},
                {0, Action::Character, 'c'},
                {backspace, Action::Release, 0},
                {toolkit::letter_key('c'), Action::Release, 0}}}),
         "c"},
        {"a, then Ctrl down before a's key is up",
         false,
         false,
         {{toolkit::letter_key('a'), Action::Press, 0},
          {0, Action::Character, 'a'},
          {CTRL, Action::Press, 0},
          {toolkit::letter_key('a'), Action::Release, 0},
          {CTRL, Action::Release, 0}},
         "a"},
        {"Tab into the field, then X b", true, false,
         join({tap(tab_key), letter('X'), letter('b')}), "Xb"},
        {"Tab into the field with Create open, then X b", true, true,
         join({tap(tab_key), letter('X'), letter('b')}), "Xb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_create_open(c.create_open);
        click("code_field");
        ctrl_key(ImGuiKey_A);
        key(ImGuiKey_Backspace);
        ASSERT_TRUE(app().code.empty());
        if (c.from_the_toggle) {
            tab(-1);
            ASSERT_EQ(editing(), "");
        }
        for (const Input& input : c.inputs) {
            if (input.action == Action::Character) {
                keys().character(input.character);
            } else {
                keys().key(input.key, 0, input.action, 0);
            }
        }
        int frames = 0;
        while (frame_then_waiting_keys()) {
            ASSERT_LT(++frames, 20) << "input still waits";
        }
        frame();
        EXPECT_EQ(app().code.view(), c.code);
    }
}

// 200 letters typed into the new-code field faster than a frame (each its key
// down, its character, its key up), then at once a click on Create safe, all
// fed as the window feeds ImGui, then frames until nothing waits: the click
// comes after every letter, and the safe is sealed under all 200.
TEST_F(TabOrder, AClickRightAfterFastTypingComesAfterEveryLetter) {
    using Action = KeyTaps::Action;
    set_create_open(true);
    click("new_code_field");
    ASSERT_EQ(editing(), "new_code_field");
    const ProbedItem button = item("create_button");
    toolkit::give_mouse_pos(
        ImVec2((button.min.x + button.max.x) * 0.5f, (button.min.y + button.max.y) * 0.5f));
    std::string typed;
    for (int i = 0; i < 200; ++i) {
        const char c = static_cast<char>('a' + i % 26);
        typed += c;
        keys().key(toolkit::letter_key(c), 0, Action::Press, 0);
        keys().character(static_cast<unsigned>(c));
        keys().key(toolkit::letter_key(c), 0, Action::Release, 0);
    }
    keys().mouse_button(0, Action::MousePress, 0);
    keys().mouse_button(0, Action::MouseRelease, 0);
    int frames = 0;
    while (frame_then_waiting_keys()) {
        ASSERT_LT(++frames, 1000) << "input still waits";
    }
    frame();
    ASSERT_TRUE(std::holds_alternative<Created>(app().status));
    EXPECT_EQ(app().new_code.view(), typed);
    Key key{};
    const OpenResult opened = open_safe_at(vault_path(), typed, key);
    EXPECT_TRUE(std::holds_alternative<SecretText>(opened)) << "sealed under another code";
}

// Ctrl+Tab, with Ctrl held long after it, as a user looking for the next
// window would: nothing but the panel is drawn (no window switcher over it)
// and the focus stays where it was.
TEST_F(TabOrder, CtrlTabDoesNothing) {
    click("code_field");
    tab(1);
    ASSERT_EQ(focused(), "open_button");
    const int lists = ImGui::GetDrawData()->CmdListsCount;
    keys().key(test::IoKeySink::LEFT_CTRL, 0, KeyTaps::Action::Press, 0);
    (void)frame_then_waiting_keys();
    keys().key(ImGuiKey_Tab, 0, KeyTaps::Action::Press, 0);
    keys().key(ImGuiKey_Tab, 0, KeyTaps::Action::Release, 0);
    for (int i = 0; i < 40; ++i) {  // two thirds of a second at 60 frames a second
        (void)frame_then_waiting_keys();
        ASSERT_EQ(ImGui::GetDrawData()->CmdListsCount, lists) << "frame " << i;
    }
    keys().key(test::IoKeySink::LEFT_CTRL, 0, KeyTaps::Action::Release, 0);
    (void)frame_then_waiting_keys();
    frame();
    EXPECT_EQ(focused(), "open_button");
}

// Space on a code field's focus frame (the arrows put it there) enters the
// field, and its character, which ImGui drops in that frame, is not typed
// into it: the code, selected as the field takes the caret, stays.
TEST_F(TabOrder, SpaceEntersAFocusedFieldWithoutTypingASpace) {
    ImGuiIO& io = ImGui::GetIO();
    type("ab");
    tab(1);
    key(ImGuiKey_LeftArrow);
    ASSERT_EQ(focused(), "code_field");
    ASSERT_EQ(editing(), "");
    const int space = ImGuiKey_Space;
    toolkit::give_key(space, true);  // as GLFW gives it: the key, then its character
    io.AddInputCharacter(' ');
    frame();
    toolkit::give_key(space, false);
    frame();
    frame();
    EXPECT_EQ(editing(), "code_field");
    EXPECT_EQ(app().code, "ab");
}

// Space and Enter each activate the control Tab has focused: a button, a
// header, a language toggle.
struct Activation {
    const char* name;
    int tabs;  // from the access-code field; negative: Shift+Tab
    ImGuiKey key;
    const char* control;
};

void PrintTo(const Activation& a, std::ostream* out) {
    *out << a.name;
}

class TabThenActivate : public TabOrder, public ::testing::WithParamInterface<Activation> {};

TEST_P(TabThenActivate, ActsOnTheFocusedControl) {
    const Activation& a = GetParam();
    for (int i = 0; i < (a.tabs > 0 ? a.tabs : -a.tabs); ++i) {
        tab(a.tabs);
    }
    ASSERT_EQ(focused(), a.control);
    key(a.key);
    frame();
    const std::string control = a.control;
    const auto* failed = std::get_if<OpenFailed>(&app().status);
    EXPECT_EQ(failed != nullptr && failed->error == OpenError::NotFound, control == "open_button");
    EXPECT_EQ(item("create_header").on, control == "create_header");
    EXPECT_EQ(item("how_header").on, control == "how_header");
    EXPECT_EQ(app().language == Language::English, control == "toggle_en");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TabThenActivate,
    ::testing::Values(Activation{"OpenBySpace", 1, ImGuiKey_Space, "open_button"},
                      Activation{"OpenByEnter", 1, ImGuiKey_Enter, "open_button"},
                      Activation{"OpenByKeypadEnter", 1, KEYPAD_ENTER, "open_button"},
                      Activation{"CreateHeaderBySpace", 2, ImGuiKey_Space, "create_header"},
                      Activation{"CreateHeaderByEnter", 2, ImGuiKey_Enter, "create_header"},
                      Activation{"HowHeaderByEnter", 3, ImGuiKey_Enter, "how_header"},
                      Activation{"EnglishBySpace", -1, ImGuiKey_Space, "toggle_en"},
                      Activation{"EnglishByEnter", -1, ImGuiKey_Enter, "toggle_en"}),
    [](const ::testing::TestParamInfo<Activation>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orva::testing
