/*
 * Builds sealed vaults in memory for tests and checks that a vault opens to the working
 * configuration. The overload without salt and nonce draws both, then hands over to the one that
 * derives the key, seals and lays out the bytes.
 */
#include "vaults.hpp"

#include <cstdlib>
#include <string>
#include <variant>

namespace orva::test {

Bytes seal_vault(std::string_view code, const Salt& salt, const Nonce& nonce,
                 std::span<const std::uint8_t> plaintext) {
    Key key{};
    KeyWipe wipe(key);
    derive_key(code, salt, key);
    std::optional<Bytes> sealed = seal(key, nonce, plaintext);
    if (!sealed) {
        std::abort();  // only a plaintext past the cipher's limit, never a test's
    }
    // Salt and nonce go in front unencrypted, as opening needs them before it can decrypt the
    // rest.
    Bytes vault(salt.begin(), salt.end());
    vault.insert(vault.end(), nonce.begin(), nonce.end());
    vault.insert(vault.end(), sealed->begin(), sealed->end());
    return vault;
}

Bytes seal_vault(std::string_view code, std::span<const std::uint8_t> plaintext) {
    if (!crypto_init()) {
        std::abort();
    }
    Salt salt;
    Nonce nonce;
    random_fill(salt);
    random_fill(nonce);
    return seal_vault(code, salt, nonce, plaintext);
}

bool is_working_config(const OpenResult& result) {
    // get_if gives null when the result holds an error, so a refused open counts as false.
    const auto* text = std::get_if<SecretText>(&result);
    return text != nullptr && *text == WORKING_CONFIG;
}

bool opens_with(const std::filesystem::path& vault, std::string_view code) {
    Key key{};
    return is_working_config(open_safe_at(vault, code, key));
}

}  // namespace orva::test
