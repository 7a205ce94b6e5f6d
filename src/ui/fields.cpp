#include "ui/fields.hpp"

#include <imgui_internal.h>
#include <sodium.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "probe.hpp"
#include "selection.hpp"
#include "style.hpp"
#include "tab_order.hpp"

namespace orva {

float code_field_height() {
    return ImGui::GetFontSize() + 2.0f * pt(6.0f);
}

namespace {

// Room for a typical code before the field's storage first has to grow.
constexpr std::size_t INITIAL_CAPACITY = 63;

bool refused_in_code(ImWchar c) {
    return c == 0xFFFD || (c >= 0xD800 && c <= 0xDFFF);
}

int on_field_event(ImGuiInputTextCallbackData* data) {
    auto& code = *static_cast<SecretText*>(data->UserData);
    if (data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter) {
        return refused_in_code(data->EventChar) ? 1 : 0;  // 1 drops the character
    }
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        data->Buf = code.edit_buffer(static_cast<std::size_t>(data->BufTextLen));
        data->BufSize = static_cast<int>(code.capacity() + 1);
    }
    return 0;
}

template <class T>
void zero_range(ImVector<T>& buffer, int from, int to) {
    to = std::min(to, buffer.Capacity);
    if (buffer.Data != nullptr && from < to) {
        sodium_memzero(buffer.Data + from, static_cast<std::size_t>(to - from) * sizeof(T));
    }
}

template <class T>
void zero_from(ImVector<T>& buffer, int from) {
    zero_range(buffer, from, buffer.Capacity);
}

// stb_textedit records every deletion with the deleted characters, even when
// undo is off; an empty record is its state at start.
void forget_undo(ImStb::StbUndoState& undo) {
    sodium_memzero(&undo, sizeof undo);
    undo.redo_point = STB_TEXTEDIT_UNDOSTATECOUNT;
    undo.redo_char_point = STB_TEXTEDIT_UNDOCHARCOUNT;
}

// ImGui's edit buffers lie in the ordinary heap, where nothing keeps them out
// of swap: the pages that hold their text are locked, as libsodium locks its
// own blocks, and as there a failure (an unprivileged user's lock limit)
// leaves them as they were. Only the text's pages: ImGui sizes TextA at four
// bytes a character, and locking a buffer populates all of it (3 MiB more for
// a 1 MiB paste); behind the text the scrub keeps zeros. The pages are locked
// as the text first reaches them. The lock is never undone: a page of the heap
// may hold another locked buffer, and a large buffer's own mapping takes its
// lock with it when it is freed.
struct LockedStorage {
    const void* data = nullptr;
    std::uintptr_t end = 0;  // of the last page locked
};

template <class T>
void lock_storage(LockedStorage& locked, const ImVector<T>& buffer, int length) {
    if (buffer.Data == nullptr || length <= 0) {
        return;
    }
    const auto from = reinterpret_cast<std::uintptr_t>(buffer.Data);
    const std::uintptr_t to = from + static_cast<std::uintptr_t>(length) * sizeof(T);
    if (buffer.Data == locked.data && to <= locked.end) {
        return;
    }
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    (void)::mlock(buffer.Data, to - from);
    locked = {buffer.Data, (to + page - 1) / page * page};
}

// The edit buffers' storage as last locked; forgotten with the buffers.
struct EditLocks {
    LockedStorage text_w, text_a, initial_text_a, typed;
};
EditLocks edit_locks;

// ImGui drops the characters typed in the frame in which a field takes the
// caret from the keyboard (tabbed to), so what was typed right after a Tab, say, would
// be lost. The queue is copied before each field, in secret storage; when the
// field has just taken the caret, the copy is put back at the head of the
// queue in the next frame, ahead of anything typed since, for the field.
using Characters = std::vector<ImWchar, SecretAllocator<ImWchar>>;
struct TypedCharacters {
    Characters before_field;  // the queue as the field being drawn found it
    Characters held;          // for the next frame
};
TypedCharacters typed;

void wipe(Characters& characters) {
    sodium_memzero(characters.data(), characters.size() * sizeof(ImWchar));
    characters.clear();
}

// Before a field: the characters held from the frame before go back into the
// queue, and the queue is copied.
void copy_typed_characters() {
    ImVector<ImWchar>& queue = GImGui->IO.InputQueueCharacters;
    for (auto c = typed.held.rbegin(); c != typed.held.rend(); ++c) {
        queue.push_front(*c);
    }
    wipe(typed.held);
    wipe(typed.before_field);
    typed.before_field.insert(typed.before_field.end(), queue.begin(), queue.end());
}

// Right after it: where it has just taken the caret and its text did not
// change, it dropped what was copied (taking the caret by a click, it keeps
// them).
void hold_dropped_characters(ImGuiID field) {
    const ImGuiContext& g = *GImGui;
    if (g.ActiveId == field && g.ActiveIdIsJustActivated && !ImGui::IsItemEdited()) {
        typed.held.swap(typed.before_field);
    }
    wipe(typed.before_field);
}

// What the last scrub left behind, so that the next one wipes only where text
// can have been since: after a big paste ImGui's buffers are megabytes (TextA
// is four times TextW), and wiping all of them in every frame would cost far
// more than the text itself.
struct Scrubbed {
    const ImGuiContext* context = nullptr;
    ImGuiID id = 0;
    int frame = -1;
    const ImWchar* text_w = nullptr;
    int length_w = 0;
    int extent_a = 0;  // TextA holds zeros from here on
    std::size_t code_size = 0;
};
Scrubbed scrubbed;

// While the field is being edited ImGui holds its text three times (UTF-16,
// UTF-8, the text at activation) and leaves erased characters behind each
// terminator. Only the current text stays; the text at activation becomes the
// current one, so that Escape restores nothing that was erased.
//
// Scrubbed in the previous frame, the buffers hold zeros behind the text. In
// this frame only edits (which mark the state Edited) can have left text behind
// TextW's terminator, and only below its size; TextA is written once, after
// the edits, with the text as it is now, so only its previous extent can hold
// more. Otherwise (a field just entered, a frame without a scrub) the buffers
// may hold anything up to their capacity.
void scrub_edit_state(ImGuiID id, const SecretText& code) {
    ImGuiInputTextState* state = ImGui::GetInputTextState(id);
    if (state == nullptr) {
        return;
    }
    const ImGuiContext& g = *GImGui;
    const bool continued =
        scrubbed.context == &g && scrubbed.id == id && scrubbed.frame == g.FrameCount - 1;
    const bool unchanged = continued && !state->Edited && scrubbed.text_w == state->TextW.Data &&
                           scrubbed.length_w == state->CurLenW && scrubbed.code_size == code.size();
    const int end_a = state->TextAIsValid ? state->CurLenA + 1 : 0;
    if (continued) {
        zero_range(state->TextA, end_a, scrubbed.extent_a);
    } else {
        zero_from(state->TextA, end_a);
    }
    if (!unchanged) {
        forget_undo(state->Stb.undostate);
        if (continued) {
            zero_range(state->TextW, state->CurLenW + 1, state->TextW.Size);
            zero_range(state->InitialTextA, 0, state->InitialTextA.Size);
        } else {
            zero_from(state->TextW, state->CurLenW + 1);
            zero_from(state->InitialTextA, 0);
        }
        state->InitialTextA.resize(static_cast<int>(code.size()) + 1);
        std::memcpy(state->InitialTextA.Data, code.c_str(), code.size() + 1);
    }
    scrubbed = {&g, id, g.FrameCount, state->TextW.Data, state->CurLenW, end_a, code.size()};
    if (!continued) {
        edit_locks = {};
    }
    // The text and its terminator; TextA holds it only while valid.
    lock_storage(edit_locks.text_w, state->TextW, state->CurLenW + 1);
    lock_storage(edit_locks.text_a, state->TextA, state->TextAIsValid ? state->CurLenA + 1 : 0);
    lock_storage(edit_locks.initial_text_a, state->InitialTextA, state->InitialTextA.Size);
}

}  // namespace

void code_field(std::string_view probe_name, const char* id, std::string_view hint,
                SecretText& code) {
    const std::string hint_text(hint);  // ImGui wants a terminated string
    char* buffer = code.edit_buffer(INITIAL_CAPACITY);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(pt(8.0f), pt(6.0f)));
    ImGui::SetNextItemWidth(pt(CODE_FIELD_WIDTH));
    constexpr ImGuiInputTextFlags flags =
        ImGuiInputTextFlags_Password | ImGuiInputTextFlags_NoUndoRedo |
        ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_CallbackCharFilter;
    copy_typed_characters();
    FieldUnderlay underlay;
    ImGui::InputTextWithHint(id, hint_text.c_str(), buffer, static_cast<int>(code.capacity() + 1),
                             flags, on_field_event, &code);
    hold_dropped_characters(ImGui::GetItemID());
    underlay.finish();
    tab_stop(TabStop::TextField);
    code.settle();  // ImGui wrote in place: take the length, wipe what was cut off
    scrub_edit_state(ImGui::GetItemID(), code);
    ImGui::PopStyleVar();
    probe_item(probe_name, hint_text, 0, ImGui::IsItemActive());
}

void forget_edit_copies() {
    ImGuiContext& g = *GImGui;
    ImGuiInputTextState& state = g.InputTextState;
    if (state.ID != 0 && state.ID != g.ActiveId) {
        forget_undo(state.Stb.undostate);
        // ImGui's free wipes each buffer whole (see toolkit_memory.hpp).
        state.ClearFreeMemory();
        scrubbed = {};
        edit_locks = {};
        state.CurLenW = state.CurLenA = 0;
        state.TextAIsValid = false;
        state.ID = 0;  // nothing of it is recycled when a field is entered again
    }
    // Typed characters wait here until a field takes them; the queue is
    // emptied at the end of the frame, but its storage keeps them.
    zero_from(g.IO.InputQueueCharacters, 0);
    lock_storage(edit_locks.typed, g.IO.InputQueueCharacters, g.IO.InputQueueCharacters.Capacity);
}

CodeRow::CodeRow()
    : field_height_(code_field_height()),
      button_height_(frame_height(ImGui::GetStyle().FramePadding.y)),
      row_(field_height_ > button_height_ ? field_height_ : button_height_) {}

bool button(std::string_view caption, const char* id) {
    const std::string label = std::string(caption) + "###" + id;
    const bool clicked = ImGui::Button(label.c_str());
    tab_stop();  // Space or Enter presses it once focused
    return clicked;
}

}  // namespace orva
