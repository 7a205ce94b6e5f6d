// Key derivation (Argon2id, RFC 9106) and sealing (ChaCha20-Poly1305, RFC 8439),
// both from libsodium with fixed parameters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "safe/secret.hpp"
#include "safe/vault_layout.hpp"

namespace orva {

inline constexpr std::size_t KEY_LEN = 32;

// Argon2id v0x13, 19456 KiB, 2 passes, 1 lane, 32-byte tag, no secret, no data.
inline constexpr unsigned long long KDF_OPSLIMIT = 2;
inline constexpr std::size_t KDF_MEMLIMIT = std::size_t{19456} * 1024;

using Key = std::array<std::uint8_t, KEY_LEN>;
using Salt = std::array<std::uint8_t, SALT_LEN>;
using Nonce = std::array<std::uint8_t, NONCE_LEN>;

// Initialises libsodium once. Safe to call more than once; false when the
// library cannot start (no usable random source).
bool crypto_init();

// Zeroes a key with stores the compiler may not remove, on every path out of
// the scope that owns it, and with it the stack below that scope, where the
// derivation and the cipher left their own copies.
class KeyWipe {
  public:
    explicit KeyWipe(Key& key) : key_(key) {}
    ~KeyWipe();
    KeyWipe(const KeyWipe&) = delete;
    KeyWipe& operator=(const KeyWipe&) = delete;

  private:
    Key& key_;
};

// Writes the Argon2id key for `code` (its UTF-8 bytes exactly as given) and
// `salt` into `key`. The stack the derivation used is wiped before this returns:
// libsodium leaves parts of the key and of the code in its dead frames. A
// failure of the KDF itself is fatal: "KDF failure" and the error's name go to
// standard error and the process exits with a non-zero status.
void derive_key(std::string_view code, std::span<const std::uint8_t, SALT_LEN> salt, Key& key);

// Ciphertext followed by the 16-byte tag, or nullopt past the cipher's limit.
[[nodiscard]] std::optional<Bytes> seal(const Key& key, const Nonce& nonce,
                                        std::span<const std::uint8_t> plaintext);

// The plaintext, or nullopt when the sealed bytes do not authenticate (including
// anything shorter than a tag). Releases no plaintext on failure.
[[nodiscard]] std::optional<SecretBytes> unseal(const Key& key, const Nonce& nonce,
                                                std::span<const std::uint8_t> sealed);

// Overwrites the stack below the caller's frame (a generous region, far more
// than libsodium's derivation and cipher use) with zeros.
void wipe_stack_below() noexcept;

// Fills `out` from libsodium's CSPRNG.
void random_fill(std::span<std::uint8_t> out);

}  // namespace orva
