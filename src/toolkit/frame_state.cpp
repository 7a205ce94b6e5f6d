/*
 * Folds chosen fields of the current ImGui context, and of each of its windows, into one 64-bit
 * number. Digest takes each field's raw bytes in a fixed order, the context's first, then the
 * windows' in list order. Nothing is kept between calls, so comparing two frames is up to the
 * caller. Pointers go in as addresses, so digests compare only within one run.
 */
#include "toolkit/frame_state.hpp"

#include <cstddef>
#include <cstring>

#include <imgui.h>
#include "toolkit/imgui_internals.hpp"

// The fields read here are ImGuiContext's and ImGuiWindow's, as 1.86 to 1.90
// name them; tests/frame/frame_state_test.cpp fails if one stops changing the
// digest where it should.
static_assert(IMGUI_VERSION_NUM >= 18600 && IMGUI_VERSION_NUM < 19100,
              "carried_state_digest reads ImGui internals checked for 1.86 to 1.90");

namespace orva {
namespace {

// FNV-1a over the bytes of each value, in order.
class Digest {
  public:
    template <typename T>
    void add(const T& value) {
        // T must be trivially copyable and without padding: padding bytes could change the digest
        // while the state stays the same.
        unsigned char bytes[sizeof value];
        std::memcpy(bytes, &value, sizeof value);
        for (const unsigned char byte : bytes) {
            value_ = (value_ ^ byte) * 0x100000001B3ull;
        }
    }
    std::uint64_t value() const { return value_; }

  private:
    std::uint64_t value_ = 0xCBF29CE484222325ull;
};

}  // namespace

std::uint64_t carried_state_digest() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    Digest digest;
    digest.add(g.HoveredId);
    digest.add(g.HoveredIdAllowOverlap);
    digest.add(g.ActiveId);
    digest.add(g.ActiveIdIsJustActivated);
    digest.add(g.ActiveIdWindow);
    digest.add(g.TempInputId);
    digest.add(g.NavWindow);
    digest.add(g.NavId);
    digest.add(g.NavActivateId);
    digest.add(g.NavActivateDownId);
    digest.add(g.NavNextActivateId);
    digest.add(g.NavJustMovedToId);
    digest.add(g.NavInitRequest);
    digest.add(g.NavMoveSubmitted);
    digest.add(g.NavMoveScoringItems);
    digest.add(g.NavDisableHighlight);
    digest.add(g.NavDisableMouseHover);
    digest.add(g.NavWindowingTarget);
    digest.add(g.OpenPopupStack.Size);
    digest.add(g.WantTextInputNextFrame);
    digest.add(g.InputTextState.ID);
    digest.add(g.MouseCursor);
    digest.add(g.Windows.Size);
    // ImGui keeps this list in display order, so raising a window changes the digest even when its
    // own fields stay as they were.
    for (const ImGuiWindow* window : g.Windows) {
        digest.add(window->ID);
        digest.add(window->Active);
        digest.add(window->WasActive);
        digest.add(window->Hidden);
        // Counts of frames left to hide: a step from 1 to 0 changes the digest.
        digest.add(window->HiddenFramesCanSkipItems);
        digest.add(window->HiddenFramesCannotSkipItems);
        digest.add(window->Collapsed);
        digest.add(window->Pos);
        digest.add(window->Size);
    }
    return digest.value();
}

}  // namespace orva
