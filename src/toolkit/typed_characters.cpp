#include "toolkit/typed_characters.hpp"

#include <sodium.h>
#include "toolkit/imgui_internals.hpp"

#include <vector>

#include "safe/secret.hpp"

namespace orva {
namespace {

using Characters = std::vector<ImWchar, SecretAllocator<ImWchar>>;
struct TypedCharacters {
    Characters before_field;  // the queue as the field being drawn found it
    Characters held;          // for the next frame
    // The frame that held them: a field drawn later in it finds them still held.
    const ImGuiContext* held_context = nullptr;
    int held_frame = -1;
};
TypedCharacters typed;

// Whether the field is entered by Space (or Enter) on its focus frame in this
// frame. 1.87 and later activate a field the same way for a Tab or a focus
// request, but tell a key's activation apart: Space prefers a tweak.
bool entered_by_key(const ImGuiContext& g, ImGuiID field) {
#if IMGUI_VERSION_NUM >= 18700
    return g.NavActivateId == field && (g.NavActivateFlags & ImGuiActivateFlags_FromTabbing) == 0 &&
           (g.NavActivateFlags & ImGuiActivateFlags_PreferTweak) != 0;
#else
    return g.NavActivateId == field;
#endif
}

void wipe(Characters& characters) {
    sodium_memzero(characters.data(), characters.size() * sizeof(ImWchar));
    characters.clear();
}

}  // namespace

void copy_typed_characters() {
    ImGuiContext& g = *GImGui;
    ImVector<ImWchar>& queue = g.IO.InputQueueCharacters;
    if (typed.held_context != &g || typed.held_frame != g.FrameCount) {
        for (auto c = typed.held.rbegin(); c != typed.held.rend(); ++c) {
            queue.push_front(*c);
        }
        wipe(typed.held);
    }
    wipe(typed.before_field);
    typed.before_field.insert(typed.before_field.end(), queue.begin(), queue.end());
}

void hold_dropped_characters(ImGuiID field) {
    const ImGuiContext& g = *GImGui;
    // Entered by Space on its focus frame, the field drops the space that
    // entered it, as ImGui means it to.
    const bool entered_by_space = entered_by_key(g, field);
    if (g.ActiveId == field && g.ActiveIdIsJustActivated && !entered_by_space &&
        !ImGui::IsItemEdited()) {
        typed.held.swap(typed.before_field);
        typed.held_context = &g;
        typed.held_frame = g.FrameCount;
    }
    wipe(typed.before_field);
}

}  // namespace orva
