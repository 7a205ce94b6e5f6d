// The derivation baselines, callable on their own: each computes the Argon2id
// tag of CODE and SALT with the program's parameters and reports success.
#pragma once

#include <array>
#include <cstdint>

namespace orva::bench {

using Tag = std::array<std::uint8_t, 32>;

// libsodium's crypto_pwhash, called bare.
bool sodium_derive(Tag& out);
// Debian's libargon2 (the reference implementation): argon2id_hash_raw.
bool reference_derive(Tag& out);
// The same reference code, given libsodium's memory policy: fresh pre-faulted
// pages mapped for the call and unmapped at its end.
bool reference_derive_fresh_pages(Tag& out);

// The tag every implementation must produce for CODE and SALT.
const Tag& expected_tag();

}  // namespace orva::bench
