#include "toolkit/input_trickle.hpp"

#include <vector>

#include "safe/secret.hpp"
#include "toolkit/imgui_internals.hpp"

namespace orva::toolkit {

#if IMGUI_VERSION_NUM >= 18700

namespace {

// Where the events that wait for a later frame start: the first key release
// after a key went down; the queue's size when none does.
int first_held(const ImVector<ImGuiInputEvent>& queue) {
    bool pressed = false;
    for (int i = 0; i < queue.Size; ++i) {
        const ImGuiInputEvent& event = queue[i];
        if (event.Type != ImGuiInputEventType_Key) {
            continue;
        }
        if (event.Key.Down) {
            pressed = true;
        } else if (pressed) {
            return i;
        }
    }
    return queue.Size;
}

}  // namespace

void new_frame_key_by_key() {
    ImVector<ImGuiInputEvent>& queue = GImGui->InputEventsQueue;
    const int held_from = first_held(queue);
    if (held_from == queue.Size) {
        ImGui::NewFrame();
        return;
    }
    // Characters of a code may be among them: kept in guarded storage, which
    // is wiped as it goes. The queue's storage behind its size is wiped after
    // each frame with the edit buffers.
    std::vector<ImGuiInputEvent, SecretAllocator<ImGuiInputEvent>> held(queue.begin() + held_from,
                                                                        queue.end());
    queue.resize(held_from);
    ImGui::NewFrame();
    // Behind what this frame left of the queue, ahead of nothing: no input
    // comes in during a frame.
    for (const ImGuiInputEvent& event : held) {
        queue.push_back(event);
    }
}

#else

void new_frame_key_by_key() {
    ImGui::NewFrame();
}

#endif

}  // namespace orva::toolkit
