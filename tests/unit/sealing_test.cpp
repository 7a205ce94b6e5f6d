// Key derivation and the authenticated cipher.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <fstream>

#include "known_vaults.hpp"
#include "test_support.hpp"

namespace orva {
namespace {

using test::as_bytes;

// The 92 bytes of the text keep their length when encrypted and the tag adds 16, which makes 108.
TEST(Seal, WorkingConfigSealsTo108BytesAndUnsealsBack) {
    Key key{};
    key.fill(7);
    Nonce nonce{};
    nonce.fill(9);
    auto sealed = seal(key, nonce, as_bytes(WORKING_CONFIG));
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->size(), 108u);
    auto plain = unseal(key, nonce, *sealed);
    ASSERT_TRUE(plain);
    EXPECT_EQ(std::string(plain->begin(), plain->end()), WORKING_CONFIG);
}

TEST(Unseal, LessThanATagFailsAndATagOverNothingIsEmpty) {
    Key key{};
    key.fill(1);
    Nonce nonce{};
    // Sealing nothing yields the tag alone, the shortest input that unseal can accept.
    auto tag_only = seal(key, nonce, {});
    ASSERT_TRUE(tag_only);
    ASSERT_EQ(tag_only->size(), TAG_LEN);
    auto plain = unseal(key, nonce, *tag_only);
    ASSERT_TRUE(plain);
    // Success with no bytes differs from failure: the optional holds a value here and is empty for
    // the shorter inputs below.
    EXPECT_TRUE(plain->empty());
    // Each input is a prefix of a valid tag, so the length is the only thing wrong with it.
    for (std::size_t n = 0; n < TAG_LEN; ++n) {
        EXPECT_FALSE(unseal(key, nonce, std::span(tag_only->data(), n))) << n << " bytes";
    }
}

// Every single-bit change of nonce, ciphertext or tag of a real vault.
TEST(Unseal, EveryBitFlipOfNonceAndSealedPartIsRefused) {
    const auto& known = fixtures::FROM_REFERENCE_TOOLS;
    const Key key = test::array_from_hex<KEY_LEN>(known.key_hex);
    const Bytes vault = test::from_hex(known.vault_hex);
    const Bytes sealed(vault.begin() + HEADER_LEN, vault.end());
    const Nonce nonce = test::array_from_hex<NONCE_LEN>(known.nonce_hex);
    // The unchanged vault must open first, otherwise the refusals below would prove nothing about
    // the flipped bits.
    ASSERT_TRUE(unseal(key, nonce, sealed));

    for (std::size_t bit = 0; bit < NONCE_LEN * 8; ++bit) {
        Nonce flipped = nonce;
        // Bit 13, for example, is in byte 1 with mask 0x20.
        flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        EXPECT_FALSE(unseal(key, flipped, sealed)) << "nonce bit " << bit;
    }
    for (std::size_t bit = 0; bit < sealed.size() * 8; ++bit) {
        // A fresh copy each round, so exactly one bit differs from the real vault.
        Bytes flipped = sealed;
        flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        EXPECT_FALSE(unseal(key, nonce, flipped)) << "sealed bit " << bit;
    }
    // Without the last byte, the 16 bytes read as the tag start one byte too early.
    EXPECT_FALSE(unseal(key, nonce, std::span(sealed.data(), sealed.size() - 1))) << "cut short";
}

#if !defined(__SANITIZE_ADDRESS__)
// The derivation needs 19 MiB; with the address space capped it cannot have
// them, which is the one way to make the KDF itself fail.
TEST(DeriveKeyDeathTest, KdfFailureIsReportedAndEndsTheProcess) {
    // This style runs the test binary anew for the child, so the lowered limit does not touch the
    // other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto derive_with_little_memory = [] {
        std::ifstream statm("/proc/self/statm");
        unsigned long pages = 0;
        statm >> pages;
        // The first field of statm is the current address space in pages. Adding 4 MiB leaves room
        // for small allocations but not for the 19 MiB of the derivation.
        const rlim_t limit = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (4u << 20);
        const rlimit cap{limit, limit};
        ::setrlimit(RLIMIT_AS, &cap);
        Key key{};
        Salt salt{};
        derive_key("code", salt, key);
    };
    // The child must exit by itself with EXIT_FAILURE and name ENOMEM on stderr. A crash by
    // signal, or a return from derive_key, fails the test.
    EXPECT_EXIT(derive_with_little_memory(), testing::ExitedWithCode(EXIT_FAILURE),
                "KDF failure: ENOMEM");
}
#endif

}  // namespace
}  // namespace orva
