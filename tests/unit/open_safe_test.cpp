// open_safe_at against every kind of file it may find: the size rule and the
// kinds of path. One table; a new case is one more row.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "test_support.hpp"

namespace orva {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view CODE = "table code";

Bytes sealed_vault(std::string_view plaintext) {
    Salt salt{};
    salt.fill(0x21);
    Nonce nonce{};
    nonce.fill(0x42);
    return test::make_vault(CODE, salt, nonce, test::as_bytes(plaintext));
}

// Writes `bytes` as the vault.
std::function<void(const fs::path&)> file(std::function<Bytes()> bytes) {
    return [bytes](const fs::path& vault) { test::write_file(vault, bytes()); };
}

std::function<void(const fs::path&)> zeros(std::size_t n) {
    return file([n] { return Bytes(n, 0); });
}

std::function<void(const fs::path&)> link_to(fs::path target) {
    return [target](const fs::path& vault) { fs::create_symlink(target, vault); };
}

std::string describe(const OpenResult& result) {
    if (const auto* text = std::get_if<std::string>(&result)) {
        return text->size() > 120 ? "text of " + std::to_string(text->size()) + " bytes"
                                  : "text \"" + *text + "\"";
    }
    switch (std::get<OpenError>(result)) {
        case OpenError::KeyDidNotFit:
            return "KeyDidNotFit";
        case OpenError::NotFound:
            return "NotFound";
        case OpenError::Damaged:
            return "Damaged";
    }
    return "?";
}

struct OpenCase {
    const char* name;
    std::function<void(const fs::path& vault)> arrange;
    OpenResult expected;
};

const std::string LARGEST_TEXT(MAX_VAULT_BYTES - HEADER_LEN - TAG_LEN, 'x');

const OpenCase CASES[] = {
    // The size rule.
    {"empty file", zeros(0), OpenError::Damaged},
    {"28 bytes: salt and nonce only", zeros(28), OpenError::Damaged},
    {"29 bytes: sealed part shorter than a tag", zeros(29), OpenError::KeyDidNotFit},
    {"43 bytes", zeros(43), OpenError::KeyDidNotFit},
    {"44 bytes: a valid tag over nothing", file([] { return sealed_vault(""); }), std::string()},
    {"136 bytes of zeros", zeros(136), OpenError::KeyDidNotFit},
    {"136 bytes: a real safe", file([] { return sealed_vault(WORKING_CONFIG); }),
     std::string(WORKING_CONFIG)},
    {"longer than a safe written here", file([] { return sealed_vault(std::string(300, 'L')); }),
     std::string(300, 'L')},
    {"largest size accepted", file([] { return sealed_vault(LARGEST_TEXT); }), LARGEST_TEXT},
    {"one byte over the largest size", file([] { return sealed_vault(LARGEST_TEXT + "x"); }),
     OpenError::Damaged},
    {"plaintext that is not UTF-8", file([] { return sealed_vault("ok\xFF\xC3"); }),
     std::string("ok\xEF\xBF\xBD\xEF\xBF\xBD")},
    // Kinds of path.
    {"missing", [](const fs::path&) {}, OpenError::NotFound},
    {"directory", [](const fs::path& vault) { fs::create_directory(vault); }, OpenError::NotFound},
    {"FIFO without a writer", [](const fs::path& vault) { ::mkfifo(vault.c_str(), 0600); },
     OpenError::NotFound},
    {"character device", link_to("/dev/null"), OpenError::NotFound},
    {"dangling link", link_to("nowhere.bin"), OpenError::NotFound},
    {"link to a real safe",
     [](const fs::path& vault) {
         test::write_file(vault.parent_path() / "real.bin", sealed_vault(WORKING_CONFIG));
         fs::create_symlink("real.bin", vault);
     },
     std::string(WORKING_CONFIG)},
};

TEST(OpenSafe, OutcomeForEveryKindOfFile) {
    for (const OpenCase& c : CASES) {
        test::TempDir dir;
        const fs::path vault = dir / "vault.bin";
        c.arrange(vault);
        Key key;
        key.fill(0xAA);
        const OpenResult result = open_safe_at(vault, CODE, key);
        EXPECT_TRUE(result == c.expected)
            << c.name << ": got " << describe(result) << ", expected " << describe(c.expected);
        EXPECT_TRUE(test::all_zero(key)) << c.name << ": key not wiped";
    }
}

TEST(OpenSafe, ReadsButNeverWrites) {
    test::TempDir dir;
    const fs::path vault = dir / "vault.bin";
    const Bytes bytes = sealed_vault(WORKING_CONFIG);
    test::write_file(vault, bytes);
    for (std::string_view code : {CODE, std::string_view("wrong")}) {
        Key key{};
        open_safe_at(vault, code, key);
        EXPECT_EQ(test::read_file(vault), bytes);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// The same rule without the derivation, as the fuzz target and benchmark use it.
TEST(OpenBytesWithKey, SizeRuleHoldsWithoutTheFile) {
    Key key{};
    for (std::size_t n : {std::size_t{0}, HEADER_LEN}) {
        EXPECT_EQ(open_bytes_with_key(Bytes(n, 0), key), OpenResult(OpenError::Damaged)) << n;
    }
    EXPECT_EQ(open_bytes_with_key(Bytes(MAX_VAULT_BYTES + 1, 0), key),
              OpenResult(OpenError::Damaged));
    EXPECT_EQ(open_bytes_with_key(Bytes(HEADER_LEN + 1, 0), key),
              OpenResult(OpenError::KeyDidNotFit));
}

}  // namespace
}  // namespace orva
