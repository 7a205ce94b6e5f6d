#include "safe/sealing.hpp"

#include <sodium.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orva {
namespace {

// crypto_pwhash uses a few KiB of stack; this covers it many times over.
constexpr std::size_t STACK_WIPE_BYTES = 64 * 1024;

}  // namespace

// Not inlined, so that its frame lies below the caller's, where the callee
// that was just called had its frames. Under AddressSanitizer the array must
// sit on the real stack, not on the sanitizer's fake one.
[[gnu::noinline]] [[gnu::no_sanitize_address]] void wipe_stack_below() noexcept {
    unsigned char region[STACK_WIPE_BYTES];
    sodium_memzero(region, sizeof region);
}

bool crypto_init() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

KeyWipe::~KeyWipe() {
    sodium_memzero(key_.data(), key_.size());
    wipe_stack_below();
}

void derive_key(std::string_view code, std::span<const std::uint8_t, SALT_LEN> salt, Key& key) {
    static_assert(KEY_LEN >= crypto_pwhash_BYTES_MIN && SALT_LEN == crypto_pwhash_SALTBYTES);
    sodium_memzero(key.data(), key.size());
    // An empty view may carry no pointer; the function wants one.
    const char* password = code.data() != nullptr ? code.data() : "";
    errno = 0;
    const int failed = crypto_pwhash(key.data(), key.size(), password, code.size(), salt.data(),
                                     KDF_OPSLIMIT, KDF_MEMLIMIT, crypto_pwhash_ALG_ARGON2ID13);
    const int error = errno;
    wipe_stack_below();  // on both paths: the code's bytes are there too
    if (failed != 0) {
        sodium_memzero(key.data(), key.size());
        // With errno left at 0 there is no name to give: strerrorname_np(0)
        // would say "0" and strerror(0) "Success".
        const char* name = error != 0 ? strerrorname_np(error) : nullptr;
        std::fprintf(stderr, "KDF failure: %s (%s)\n", name != nullptr ? name : "unknown error",
                     error != 0 ? std::strerror(error) : "no system error was reported");
        std::exit(EXIT_FAILURE);
    }
}

std::optional<Bytes> seal(const Key& key, const Nonce& nonce,
                          std::span<const std::uint8_t> plaintext) {
    static_assert(KEY_LEN == crypto_aead_chacha20poly1305_ietf_KEYBYTES &&
                  NONCE_LEN == crypto_aead_chacha20poly1305_ietf_NPUBBYTES &&
                  TAG_LEN == crypto_aead_chacha20poly1305_ietf_ABYTES);
    if (plaintext.size() > crypto_aead_chacha20poly1305_ietf_messagebytes_max()) {
        return std::nullopt;
    }
    Bytes sealed(plaintext.size() + TAG_LEN);
    unsigned long long sealed_len = 0;
    if (crypto_aead_chacha20poly1305_ietf_encrypt(sealed.data(), &sealed_len, plaintext.data(),
                                                  plaintext.size(), nullptr, 0, nullptr,
                                                  nonce.data(), key.data()) != 0 ||
        sealed_len != sealed.size()) {
        return std::nullopt;
    }
    return sealed;
}

std::optional<SecretBytes> unseal(const Key& key, const Nonce& nonce,
                                  std::span<const std::uint8_t> sealed) {
    if (sealed.size() < TAG_LEN) {
        return std::nullopt;
    }
    SecretBytes plain(sealed.size() - TAG_LEN);
    unsigned long long plain_len = 0;
    // libsodium verifies the tag before it decrypts anything.
    if (crypto_aead_chacha20poly1305_ietf_decrypt(plain.data(), &plain_len, nullptr, sealed.data(),
                                                  sealed.size(), nullptr, 0, nonce.data(),
                                                  key.data()) != 0) {
        return std::nullopt;
    }
    plain.resize(static_cast<std::size_t>(plain_len));
    return plain;
}

void random_fill(std::span<std::uint8_t> out) {
    randombytes_buf(out.data(), out.size());
}

}  // namespace orva
