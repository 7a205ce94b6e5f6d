#include "toolkit/edit_copies.hpp"

#include <sodium.h>
#include <sys/mman.h>
#include <unistd.h>
#include "toolkit/imgui_internals.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace orva {
namespace {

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
    undo.redo_point = toolkit::UNDO_STATE_COUNT;
    undo.redo_char_point = toolkit::UNDO_CHAR_COUNT;
}

// ImGui's edit buffers lie in the ordinary heap, where nothing keeps them out
// of swap: the pages that hold their text are locked, as libsodium locks its
// own blocks, and as there a failure (an unprivileged user's lock limit)
// leaves them as they were. Only the text's pages: ImGui sizes TextA at four
// bytes a character, and locking a buffer populates all of it (3 MiB more for
// a 1 MiB paste); behind the text the scrub keeps zeros. The pages are locked
// as the text first reaches them. They are unlocked, wiped, once no field is
// edited: once glibc has freed one large buffer's own mapping it serves the
// next ones of that size from the heap, where a lock outlives the buffer, and
// each long paste left megabytes locked against the lock limit for good.
struct LockedStorage {
    const void* data = nullptr;
    std::uintptr_t end = 0;  // of the last page locked
};

void unlock_storage(const LockedStorage& locked) {
    if (locked.data != nullptr) {
        (void)::munlock(locked.data, locked.end - reinterpret_cast<std::uintptr_t>(locked.data));
    }
}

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
}  // namespace

void scrub_edit_copies(ImGuiID id, const SecretText& code) {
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

void forget_edit_copies() {
    ImGuiContext& g = *GImGui;
    ImGuiInputTextState& state = g.InputTextState;
    if (state.ID != 0 && state.ID != g.ActiveId) {
        forget_undo(state.Stb.undostate);
        zero_from(state.TextW, 0);
        zero_from(state.TextA, 0);
        zero_from(state.InitialTextA, 0);
        // The pages may hold other heap blocks; the one locked buffer that
        // outlives these, the typed characters', is locked again below.
        unlock_storage(edit_locks.text_w);
        unlock_storage(edit_locks.text_a);
        unlock_storage(edit_locks.initial_text_a);
        unlock_storage(edit_locks.typed);
        // ImGui's free wipes each buffer whole as well (see toolkit/memory.hpp).
        state.ClearFreeMemory();
        scrubbed = {};
        edit_locks = {};
        state.CurLenW = state.CurLenA = 0;
        state.TextAIsValid = false;
        state.ID = 0;  // nothing of it is recycled when a field is entered again
    }
#if IMGUI_VERSION_NUM >= 18900
    // The text of the field last left, kept for IsItemDeactivatedAfterEdit:
    // asked for by nothing here, wiped once that frame is over.
    ImGuiInputTextDeactivatedState& left = g.InputTextDeactivatedState;
    if (left.ID != 0 && left.ID != g.ActiveId) {
        zero_from(left.TextA, 0);
        left.ClearFreeMemory();
    }
#endif
#if IMGUI_VERSION_NUM >= 18700
    // Typed characters wait in ImGui's event queue too, whose storage keeps
    // those already taken behind its size.
    zero_from(g.InputEventsQueue, g.InputEventsQueue.Size);
#endif
    // Typed characters wait here until a field takes them; the queue is
    // emptied at the end of the frame, but its storage keeps them.
    zero_from(g.IO.InputQueueCharacters, 0);
    lock_storage(edit_locks.typed, g.IO.InputQueueCharacters, g.IO.InputQueueCharacters.Capacity);
}

}  // namespace orva
