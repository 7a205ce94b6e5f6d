// Fuzzes the path from the bytes of a vault file to the outcome shown, after
// the key derivation: size rule, split, unseal under a fixed key, text.
//
// The first input byte picks what the rest is:
//   even: a whole vault file, as hostile as the fuzzer makes it;
//   odd:  a plaintext, sealed here under the fixed key into a well-formed vault,
//         which must open to its lossy text and must be refused once the last
//         input byte has chosen one bit of nonce or sealed part to flip.
// The expected outcome is worked out with libsodium directly (open_oracle.hpp).
#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "open_oracle.hpp"
#include "safe/operations.hpp"
#include "utf8_reference.hpp"

namespace {

using orva::OpenError;
using orva::OpenResult;
using orva::check::FUZZ_KEY;

constexpr const char* FUZZED = "open_bytes_with_key";

void expect_same(const OpenResult& got, const OpenResult& want) {
    orva::check::expect_same(FUZZED, got, want);
}

OpenResult expected_outcome(std::span<const std::uint8_t> file) {
    return orva::check::expected_outcome(file);
}

std::vector<std::uint8_t> seal_into_vault(std::span<const std::uint8_t> plaintext) {
    std::vector<std::uint8_t> file(orva::HEADER_LEN + plaintext.size() + orva::TAG_LEN);
    for (std::size_t i = 0; i < orva::HEADER_LEN; ++i) {
        file[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    unsigned long long sealed_len = 0;
    crypto_aead_chacha20poly1305_ietf_encrypt(
        file.data() + orva::HEADER_LEN, &sealed_len, plaintext.data(), plaintext.size(), nullptr, 0,
        nullptr, file.data() + orva::SALT_LEN, FUZZ_KEY.data());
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
        expect_same(orva::open_bytes_with_key(rest, FUZZ_KEY), expected_outcome(rest));
        return 0;
    }

    std::vector<std::uint8_t> file = seal_into_vault(rest);
    expect_same(orva::open_bytes_with_key(file, FUZZ_KEY),
                OpenResult{orva::check::replace_maximal_subparts(rest)});

    // Any one flipped bit past the salt (the salt only feeds the derivation).
    const std::size_t bits = (file.size() - orva::SALT_LEN) * 8;
    const std::size_t bit = (size > 1 ? data[size - 1] * 131u + size : 0) % bits;
    file[orva::SALT_LEN + bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    expect_same(orva::open_bytes_with_key(file, FUZZ_KEY), OpenResult{OpenError::KeyDidNotFit});

    // A truncated file never opens.
    file[orva::SALT_LEN + bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    const std::size_t cut = 1 + bit % std::min<std::size_t>(file.size(), 64);
    const std::span<const std::uint8_t> truncated(file.data(), file.size() - cut);
    expect_same(orva::open_bytes_with_key(truncated, FUZZ_KEY), expected_outcome(truncated));
    if (std::holds_alternative<orva::SecretText>(expected_outcome(truncated))) {
        orva::check::fail(FUZZED, "a truncated vault authenticated");
    }
    return 0;
}
