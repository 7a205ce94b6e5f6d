// Application state and the per-frame cycle.
//
// The types here are plain values: the requests map the safe's outcomes onto
// Status, the frame cycle stores them. Nothing in this header needs the GUI
// toolkit.
#pragma once

#include <cstdint>
#include <variant>

#include "safe/open_error.hpp"
#include "safe/secret.hpp"

namespace orva {

enum class Language { Ukrainian, English };

// Status records outcomes, never messages: the status area words it in the
// language that is current when it is drawn.
struct Idle {};
struct Opened {
    SecretText text;  // an opened safe's text: guarded, wiped when replaced
};
struct Refused {};
struct OpenFailed {
    OpenError error;  // NotFound or Damaged; KeyDidNotFit always becomes Refused
};
struct Created {
    std::uint64_t bytes;
};
struct NeedNewCode {};
struct CreateFailed {};

using Status = std::variant<Idle, Opened, Refused, OpenFailed, Created, NeedNewCode, CreateFailed>;

// The whole application state. Nothing else survives from one frame to the next
// except what the toolkit remembers (keyboard focus, open collapsible sections).
// The codes are secrets: guarded storage, wiped when they change or go.
struct SafeApp {
    SecretText code;
    SecretText new_code;
    Status status = Idle{};
    Language language = Language::Ukrainian;
};

// Installs the style at `scale` pixels per point and returns the start state:
// empty codes, Idle, Ukrainian.
SafeApp create_app(float scale);

// One frame: draws the whole window from `app` into the current ImGui frame
// (between ImGui::NewFrame and ImGui::Render).
void update(SafeApp& app);

// Frames the shell lays out, undrawn, before it reads any input: the first
// asks for the caret in the access-code field, the second puts it there. The
// first frame on screen then has it, and the first key typed goes into the
// field (ImGui ignores characters in the frame that activates a field).
inline constexpr int LAYOUT_FRAMES = 2;

// Whether the vault indicator of the last frame drawn showed vault.bin as
// present: the shell redraws an idle window only when the file disagrees.
bool vault_shown();

}  // namespace orva
