// Vaults made or checked by other implementations of Argon2id and
// ChaCha20-Poly1305 (tests/fixtures/known_vaults.hpp).
#include <gtest/gtest.h>

#include "known_vaults.hpp"
#include "test_support.hpp"

namespace orva {
namespace {

using fixtures::KNOWN_VAULTS;
using test::from_hex;

// Compares the derived key itself, with no cipher involved, so an error in the derivation shows
// here apart from any error in sealing.
TEST(KnownVaults, DeriveKeyMatchesTheReferenceArgon2id) {
    for (const auto& known : KNOWN_VAULTS) {
        Key key{};
        derive_key(known.code, test::array_from_hex<SALT_LEN>(known.salt_hex), key);
        EXPECT_EQ(key, test::array_from_hex<KEY_LEN>(known.key_hex)) << known.code;
    }
}

// Sealing is deterministic once key and nonce are fixed, so the result can be compared byte for
// byte. The key comes from the fixture and not from derive_key, which keeps this test independent
// of the derivation.
TEST(KnownVaults, SealReproducesTheSealedPart) {
    for (const auto& known : KNOWN_VAULTS) {
        const Bytes vault = from_hex(known.vault_hex);
        // Must hold before the iterator arithmetic below, which needs at least HEADER_LEN bytes.
        ASSERT_EQ(vault.size(), test::CREATED_VAULT_SIZE);
        auto sealed =
            seal(test::array_from_hex<KEY_LEN>(known.key_hex),
                 test::array_from_hex<NONCE_LEN>(known.nonce_hex), test::as_bytes(WORKING_CONFIG));
        ASSERT_TRUE(sealed);
        EXPECT_EQ(*sealed, Bytes(vault.begin() + HEADER_LEN, vault.end())) << known.code;
    }
}

TEST(KnownVaults, OpenSafeOpensThemWithTheirCodeOnly) {
    test::TempDir dir;
    for (const auto& known : KNOWN_VAULTS) {
        test::write_file(dir / "vault.bin", from_hex(known.vault_hex));
        Key key{};
        EXPECT_EQ(open_safe_at(dir / "vault.bin", known.code, key),
                  OpenResult(std::string(WORKING_CONFIG)))
            << known.code;
        // The derived key must not stay in the caller's buffer, even after a successful open.
        EXPECT_TRUE(test::all_zero(key));
        std::string other(known.code);
        other.pop_back();  // one byte less: no longer the code
        EXPECT_EQ(open_safe_at(dir / "vault.bin", other, key), OpenResult(OpenError::KeyDidNotFit));
    }
}

// A changed salt gives another key, so the tag no longer verifies.
TEST(KnownVaults, AFlippedSaltBitIsRefused) {
    test::TempDir dir;
    const auto& known = fixtures::FROM_REFERENCE_TOOLS;
    // The first and the last bit of the salt. For the last one, bit / 8 is SALT_LEN - 1 and bit %
    // 8 is 7, so the mask is 0x80 on the byte just before the nonce.
    for (std::size_t bit : {std::size_t{0}, SALT_LEN * 8 - 1}) {
        Bytes vault = from_hex(known.vault_hex);
        vault[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        test::write_file(dir / "vault.bin", vault);
        Key key{};
        EXPECT_EQ(open_safe_at(dir / "vault.bin", known.code, key),
                  OpenResult(OpenError::KeyDidNotFit))
            << "salt bit " << bit;
    }
}

}  // namespace
}  // namespace orva
