// Fuzzes the path from the bytes of a vault file to the outcome shown, after
// the key derivation: size rule, split, unseal under a fixed key, text.
//
// The first input byte picks what the rest is:
//   even: a whole vault file, as hostile as the fuzzer makes it;
//   odd:  a plaintext, sealed here under the fixed key into a well-formed vault,
//         which must open to its lossy text and must be refused once the last
//         input byte has chosen one bit of nonce or sealed part to flip.
// The expected outcome is worked out with libsodium directly, not through the
// program's own sealing code.
#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "safe/operations.hpp"
#include "utf8_reference.hpp"

namespace {

using orva::OpenError;
using orva::OpenResult;

constexpr orva::Key fuzz_key = {0x4f, 0x52, 0x56, 0x41, 0x2d, 0x66, 0x75, 0x7a, 0x7a, 0x2d, 0x6b,
                                0x65, 0x79, 0x2d, 0x30, 0x31, 0x9a, 0x17, 0x3c, 0xe2, 0x55, 0x08,
                                0xb1, 0x6d, 0x40, 0xf3, 0x2e, 0x91, 0x7c, 0x0a, 0xd4, 0x63};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "open_bytes_with_key: %s\n", what);
    std::abort();
}

// The outcome libsodium gives for these file bytes under the fixed key.
OpenResult expected_outcome(std::span<const std::uint8_t> file) {
    if (file.size() <= orva::HEADER_LEN) {
        return OpenError::Damaged;
    }
    const auto nonce = file.subspan(orva::SALT_LEN, orva::NONCE_LEN);
    const auto sealed = file.subspan(orva::HEADER_LEN);
    if (sealed.size() < orva::TAG_LEN) {
        return OpenError::KeyDidNotFit;
    }
    std::vector<std::uint8_t> plain(sealed.size() - orva::TAG_LEN);
    unsigned long long plain_len = 0;
    if (crypto_aead_chacha20poly1305_ietf_decrypt(plain.data(), &plain_len, nullptr, sealed.data(),
                                                  sealed.size(), nullptr, 0, nonce.data(),
                                                  fuzz_key.data()) != 0) {
        return OpenError::KeyDidNotFit;
    }
    plain.resize(plain_len);
    return orva::check::replace_maximal_subparts(plain);
}

void expect_same(const OpenResult& got, const OpenResult& want) {
    if (got.index() != want.index()) {
        fail(std::holds_alternative<orva::SecretText>(got) ? "opened where it must refuse"
                                                      : "refused where it must open");
    }
    if (const auto* text = std::get_if<orva::SecretText>(&got)) {
        if (*text != std::get<orva::SecretText>(want)) {
            fail("opened to the wrong text");
        }
        if (!orva::check::is_valid_utf8(*text)) {
            fail("opened to text that is not valid UTF-8");
        }
    } else if (std::get<OpenError>(got) != std::get<OpenError>(want)) {
        fail("wrong error kind");
    }
}

std::vector<std::uint8_t> seal_into_vault(std::span<const std::uint8_t> plaintext) {
    std::vector<std::uint8_t> file(orva::HEADER_LEN + plaintext.size() + orva::TAG_LEN);
    for (std::size_t i = 0; i < orva::HEADER_LEN; ++i) {
        file[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    unsigned long long sealed_len = 0;
    crypto_aead_chacha20poly1305_ietf_encrypt(
        file.data() + orva::HEADER_LEN, &sealed_len, plaintext.data(), plaintext.size(), nullptr, 0,
        nullptr, file.data() + orva::SALT_LEN, fuzz_key.data());
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!orva::crypto_init()) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::span<const std::uint8_t> rest(data + 1, size - 1);

    if (data[0] % 2 == 0) {
        expect_same(orva::open_bytes_with_key(rest, fuzz_key), expected_outcome(rest));
        return 0;
    }

    std::vector<std::uint8_t> file = seal_into_vault(rest);
    expect_same(orva::open_bytes_with_key(file, fuzz_key),
                OpenResult{orva::check::replace_maximal_subparts(rest)});

    // Any one flipped bit past the salt (the salt only feeds the derivation).
    const std::size_t bits = (file.size() - orva::SALT_LEN) * 8;
    const std::size_t bit = (size > 1 ? data[size - 1] * 131u + size : 0) % bits;
    file[orva::SALT_LEN + bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    expect_same(orva::open_bytes_with_key(file, fuzz_key), OpenResult{OpenError::KeyDidNotFit});

    // A truncated file never opens.
    file[orva::SALT_LEN + bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    const std::size_t cut = 1 + bit % std::min<std::size_t>(file.size(), 64);
    const std::span<const std::uint8_t> truncated(file.data(), file.size() - cut);
    expect_same(orva::open_bytes_with_key(truncated, fuzz_key), expected_outcome(truncated));
    if (std::holds_alternative<orva::SecretText>(expected_outcome(truncated))) {
        fail("a truncated vault authenticated");
    }
    return 0;
}
