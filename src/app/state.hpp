// The application state: plain values, below everything that draws them.
//
// The requests map the safe's outcomes onto Status, the frame cycle (for Open)
// and the Create section store them, the status area reads them. Nothing in
// this header needs the GUI toolkit.
#pragma once

#include <cstdint>
#include <variant>

#include "app/language.hpp"
#include "safe/open_error.hpp"
#include "safe/secret.hpp"

namespace orva {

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

// The whole state of the user's session: the two codes, the outcome shown and
// the language. The codes are secrets: guarded storage, wiped when they
// change or go.
//
// `vault_shown` is the frame cycle's note of what the vault indicator showed
// in the last frame, so that the shell can tell whether an idle window
// is out of date. What else outlives a frame lies outside this record and is
// listed in app.hpp.
struct SafeApp {
    SecretText code;
    SecretText new_code;
    Status status = Idle{};
    Language language = Language::Ukrainian;
    bool vault_shown = false;
};

}  // namespace orva
