// derive_key against the Argon2 reference implementation (Debian's libargon2),
// for codes the reference `argon2` command cannot take: the empty code, blanks,
// an embedded NUL byte, a long code.
#include <argon2.h>

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "test_support.hpp"

namespace orva {
namespace {

using namespace std::string_view_literals;

// Argon2id v0x13 with the parameters written out here, apart from the
// program's own constants: 2 passes, 19456 KiB, 1 lane, 32-byte tag.
Key reference_key(std::string_view code, const Salt& salt) {
    Key key{};
    const int rc = argon2id_hash_raw(2, 19456, 1, code.data(), code.size(), salt.data(),
                                     salt.size(), key.data(), key.size());
    EXPECT_EQ(rc, ARGON2_OK) << argon2_error_message(rc);
    return key;
}

Salt counting_salt() {
    Salt salt{};
    std::iota(salt.begin(), salt.end(), std::uint8_t{0xA0});
    return salt;
}

std::string long_code() {
    std::string code;
    for (int i = 0; code.size() < 1000; ++i) {
        code.push_back(static_cast<char>('!' + i % 90));
    }
    return code;
}

// Codes that a derivation which trimmed, folded case, normalised Unicode or
// stopped at a NUL byte would merge. Each must give the reference key, and no
// two the same key (among them: "" vs "   ", "code" vs "code ", precomposed
// vs combining accent, "co\0de" vs "co").
TEST(DeriveKey, KeyIsTheReferenceKeyOfTheCodeBytesExactly) {
    const std::string long_one = long_code();
    ASSERT_EQ(long_one.size(), 1000u);
    const struct {
        const char* name;
        std::string_view code;
    } rows[] = {
        {"empty", ""},
        {"one blank", " "},
        {"three blanks", "   "},
        {"code", "code"},
        {"trailing blank", "code "},
        {"leading blank", " code"},
        {"capital", "Code"},
        {"precomposed e acute", "caf\xC3\xA9"},
        {"e + combining acute", "cafe\xCC\x81"},
        {"lone precomposed", "\xC3\xA9"},
        {"lone e + combining", "e\xCC\x81"},
        {"Cyrillic", "ключ"},
        {"Cyrillic capital", "Ключ"},
        {"embedded NUL", "co\0de"sv},
        {"before the NUL", "co"},
        {"1000 bytes", long_one},
    };
    ASSERT_EQ(rows[13].code.size(), 5u);

    const Salt salt = counting_salt();
    std::vector<Key> keys;
    for (const auto& row : rows) {
        Key key{};
        derive_key(row.code, salt, key);
        EXPECT_EQ(key, reference_key(row.code, salt)) << row.name;
        EXPECT_FALSE(test::all_zero(key)) << row.name;
        keys.push_back(key);
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        for (std::size_t j = i + 1; j < keys.size(); ++j) {
            EXPECT_NE(keys[i], keys[j]) << rows[i].name << " vs " << rows[j].name;
        }
    }

    Key again{};
    derive_key(rows[3].code, salt, again);
    EXPECT_EQ(again, keys[3]) << "same code and salt";
    Salt other = salt;
    other[SALT_LEN - 1] ^= 1;
    derive_key(rows[3].code, other, again);
    EXPECT_NE(again, keys[3]) << "same code, other salt";
    EXPECT_EQ(again, reference_key(rows[3].code, other)) << "same code, other salt";
}

}  // namespace
}  // namespace orva
