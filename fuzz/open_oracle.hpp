// What opening a vault file must give, worked out with libsodium directly and
// not through the program's own sealing code; shared by the fuzz targets of
// the open path. Every vault here is sealed under one fixed key.
#pragma once

#include <sodium.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "safe/operations.hpp"
#include "utf8_reference.hpp"

namespace orva::check {

inline constexpr Key FUZZ_KEY = {0x4f, 0x52, 0x56, 0x41, 0x2d, 0x66, 0x75, 0x7a, 0x7a, 0x2d, 0x6b,
                                 0x65, 0x79, 0x2d, 0x30, 0x31, 0x9a, 0x17, 0x3c, 0xe2, 0x55, 0x08,
                                 0xb1, 0x6d, 0x40, 0xf3, 0x2e, 0x91, 0x7c, 0x0a, 0xd4, 0x63};

// Reports what went wrong, under the name of the function fuzzed, and stops.
[[noreturn]] inline void fail(const char* fuzzed, const char* what) {
    std::fprintf(stderr, "%s: %s\n", fuzzed, what);
    std::abort();
}

// The outcome libsodium gives for these file bytes under FUZZ_KEY.
inline OpenResult expected_outcome(std::span<const std::uint8_t> file) {
    if (file.size() <= HEADER_LEN || file.size() > MAX_VAULT_BYTES) {
        return OpenError::Damaged;
    }
    const auto nonce = file.subspan(SALT_LEN, NONCE_LEN);
    const auto sealed = file.subspan(HEADER_LEN);
    if (sealed.size() < TAG_LEN) {
        return OpenError::KeyDidNotFit;
    }
    std::vector<std::uint8_t> plain(sealed.size() - TAG_LEN);
    unsigned long long plain_len = 0;
    if (crypto_aead_chacha20poly1305_ietf_decrypt(plain.data(), &plain_len, nullptr, sealed.data(),
                                                  sealed.size(), nullptr, 0, nonce.data(),
                                                  FUZZ_KEY.data()) != 0) {
        return OpenError::KeyDidNotFit;
    }
    plain.resize(plain_len);
    return replace_maximal_subparts(plain);
}

// Stops with the reason when `got` is not the outcome `want`.
inline void expect_same(const char* fuzzed, const OpenResult& got, const OpenResult& want) {
    if (got.index() != want.index()) {
        fail(fuzzed, std::holds_alternative<SecretText>(got) ? "opened where it must refuse"
                                                             : "refused where it must open");
    }
    if (const auto* text = std::get_if<SecretText>(&got)) {
        if (*text != std::get<SecretText>(want)) {
            fail(fuzzed, "opened to the wrong text");
        }
        if (!is_valid_utf8(*text)) {
            fail(fuzzed, "opened to text that is not valid UTF-8");
        }
    } else if (std::get<OpenError>(got) != std::get<OpenError>(want)) {
        fail(fuzzed, "wrong error kind");
    }
}

}  // namespace orva::check
