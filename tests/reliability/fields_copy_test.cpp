// Neither code field lets its text out through the clipboard: copy and cut in
// the masked fields of the real window never reach the clipboard, and cut does
// not take the text away. A plain field in the same context shows that the
// chords and the clipboard hook work, so the refusal is the fields' own.
// Neither field brings an erased code back (undo, redo, Escape), and neither
// takes a character a code cannot hold, typed or pasted.
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "frame_harness.hpp"
#include "toolkit/io_input.hpp"

namespace orva::testing {
namespace {

struct Chord {
    const char* name;
    bool ctrl;
    bool shift;
    ImGuiKey key;
    bool cuts;
};

const Chord COPY_AND_CUT[] = {
    {"Ctrl+C", true, false, ImGuiKey_C, false},
    {"Ctrl+Insert", true, false, ImGuiKey_Insert, false},
    {"Ctrl+X", true, false, ImGuiKey_X, true},
    {"Shift+Delete", false, true, ImGuiKey_Delete, true},
};

class FieldsRefuseCopy : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        ImGuiIO& io = ImGui::GetIO();
        io.ClipboardUserData = &clipboard_;
        io.SetClipboardTextFn = [](void* user, const char* text) {
            static_cast<std::vector<std::string>*>(user)->push_back(text);
        };
        io.GetClipboardTextFn = [](void*) -> const char* { return ""; };
    }

    // Select all, then the chord, in whatever field has the keyboard focus;
    // `draw` is one frame.
    template <typename Draw>
    void select_all_and(const Chord& chord, Draw draw) {
        toolkit::give_ctrl(true);
        toolkit::give_key(ImGuiKey_A, true);
        draw();
        toolkit::give_key(ImGuiKey_A, false);
        draw();
        toolkit::give_ctrl(chord.ctrl);
        toolkit::give_shift(chord.shift);
        toolkit::give_key(chord.key, true);
        draw();
        toolkit::give_key(chord.key, false);
        toolkit::give_ctrl(false);
        toolkit::give_shift(false);
        draw();
    }

    std::vector<std::string> clipboard_;
};

TEST_F(FieldsRefuseCopy, PlainFieldCopiesSoTheHookWorks) {
    std::string plain;
    bool focus = true;
    const auto draw_plain = [&] {
        ImGui::NewFrame();
        ImGui::Begin("plain");
        if (focus) {
            ImGui::SetKeyboardFocusHere();
            focus = false;
        }
        ImGui::InputText("##plain", &plain);
        ImGui::End();
        ImGui::Render();
    };
    draw_plain();
    draw_plain();  // the focus request takes effect in the frame after it
    ImGui::GetIO().AddInputCharactersUTF8("visible");
    draw_plain();
    ASSERT_EQ(plain, "visible");
    for (const Chord& chord : COPY_AND_CUT) {
        clipboard_.clear();
        select_all_and(chord, draw_plain);
        EXPECT_EQ(clipboard_, std::vector<std::string>{"visible"}) << chord.name;
        if (chord.cuts) {
            EXPECT_EQ(plain, "");
            ImGui::GetIO().AddInputCharactersUTF8("visible");
            draw_plain();
        }
    }
}

TEST_F(FieldsRefuseCopy, CodeFieldsNeverReachTheClipboard) {
    click("create_header");
    struct Field {
        const char* name;
        SecretText* code;
    };
    for (const Field& field :
         {Field{"code_field", &app().code}, Field{"new_code_field", &app().new_code}}) {
        SCOPED_TRACE(field.name);
        click(field.name);
        type("тайний-code 42");
        ASSERT_EQ(*field.code, "тайний-code 42") << "the typing did not reach the field";
        for (const Chord& chord : COPY_AND_CUT) {
            clipboard_.clear();
            select_all_and(chord, [&] { frame(); });
            EXPECT_TRUE(clipboard_.empty()) << chord.name << " put the code on the clipboard";
            if (chord.key != ImGuiKey_Delete) {
                EXPECT_EQ(*field.code, "тайний-code 42") << chord.name;
            }
            *field.code = "тайний-code 42";  // Delete may remove the selection
            frame();
        }
    }
}

// The code fields with a clipboard that holds `pasted_`.
class CodeFields : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        ImGuiIO& io = ImGui::GetIO();
        io.ClipboardUserData = &pasted_;
        io.GetClipboardTextFn = [](void* user) -> const char* {
            return static_cast<std::string*>(user)->c_str();
        };
        click("create_header");
    }

    void erase_all() {
        ctrl_key(ImGuiKey_A);
        key(ImGuiKey_Backspace);
    }

    struct Field {
        const char* name;
        SecretText* code;
    };
    std::vector<Field> fields() {
        return {Field{"code_field", &app().code}, Field{"new_code_field", &app().new_code}};
    }

    std::string pasted_;
};

TEST_F(CodeFields, AnErasedCodeComesBackNeitherByUndoNorByEscape) {
    for (const Field& field : fields()) {
        SCOPED_TRACE(field.name);
        click(field.name);
        type("erased code 1");
        ASSERT_EQ(*field.code, "erased code 1") << "the typing did not reach the field";
        erase_all();
        ASSERT_EQ(*field.code, "");
        ctrl_key(ImGuiKey_Z);
        EXPECT_EQ(*field.code, "") << "Ctrl+Z";
        ctrl_key(ImGuiKey_Y);
        EXPECT_EQ(*field.code, "") << "Ctrl+Y";

        // Entered again while holding a code, that code erased and replaced:
        // Escape keeps the replacement rather than restoring the erased code.
        type("old code 2");
        click("title");
        click(field.name);
        erase_all();
        type("new");
        key(ImGuiKey_Escape);
        EXPECT_EQ(*field.code, "new") << "Escape";
        click("title");
        *field.code = "";
    }
}

TEST_F(CodeFields, CharactersACodeCannotHoldAreDroppedTypedOrPasted) {
    for (const Field& field : fields()) {
        SCOPED_TRACE(field.name);
        click(field.name);
        type(
            "a\xF0\x9F\x98\x80"
            "b");  // U+1F600 between two letters
        EXPECT_EQ(*field.code, "ab") << "an emoji typed as UTF-8";
        ImGui::GetIO().AddInputCharacter(0x1F389);  // as the window's key events give it
        frame();
        type("\xEF\xBF\xBD");  // U+FFFD itself
        EXPECT_EQ(*field.code, "ab") << "a character above U+FFFF, or U+FFFD";
        // Lone surrogates, each end of both halves' ranges. Given as code
        // points, they reach the field's filter (ImGui would hold back a high
        // surrogate given as UTF-16 until its pair came).
        for (unsigned surrogate : {0xD800u, 0xDBFFu, 0xDC00u, 0xDFFFu}) {
            ImGui::GetIO().AddInputCharacter(surrogate);
            frame();
            EXPECT_EQ(*field.code, "ab") << "lone surrogate U+" << std::hex << surrogate;
        }
        pasted_ =
            "c\xF0\x9F\x8E\x89"
            "d\xEF\xBF\xBD";
        ctrl_key(ImGuiKey_V);
        EXPECT_EQ(*field.code, "abcd") << "pasted";
        type("\xD1\x97\xE2\x82\xB4");  // ї and ₴ stay: inside the 16 bits
        EXPECT_EQ(*field.code, "abcd\xD1\x97\xE2\x82\xB4");
        click("title");
    }
}

}  // namespace
}  // namespace orva::testing
