#include "safe/operations.hpp"

#include <algorithm>
#include <new>

#include "safe/utf8.hpp"
#include "safe/vault_reader.hpp"
#include "safe/vault_writer.hpp"

namespace orva {
namespace {

std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

OpenResult open_bytes_with_key(std::span<const std::uint8_t> file, const Key& key) {
    if (file.size() <= HEADER_LEN || file.size() > MAX_VAULT_BYTES) {
        return OpenError::Damaged;
    }
    Nonce nonce;
    std::copy_n(file.begin() + SALT_LEN, NONCE_LEN, nonce.begin());
    std::optional<SecretBytes> plain = unseal(key, nonce, file.subspan(HEADER_LEN));
    if (!plain) {
        return OpenError::KeyDidNotFit;
    }
    return to_text_lossy(*plain);
}

namespace {

// The open after the read: size rule, derivation on the file's salt, unseal.
// Every vector here, and the text, can fail to be had; nothing may throw out
// of the core, so a failed allocation becomes an outcome. The caller's KeyWipe
// wipes the key on that path too.
OpenResult open_read(const ReadResult& read, std::string_view code, Key& key) {
    try {
        if (const auto* failure = std::get_if<ReadFailure>(&read)) {
            return *failure == ReadFailure::TooLarge ? OpenError::Damaged : OpenError::NotFound;
        }
        const SecretBytes& file = std::get<SecretBytes>(read);
        if (file.size() <= HEADER_LEN) {
            return OpenError::Damaged;  // no salt to derive with
        }
        derive_key(code, std::span<const std::uint8_t, SALT_LEN>(file.data(), SALT_LEN), key);
        return open_bytes_with_key(file, key);
    } catch (const std::bad_alloc&) {
        return OpenError::NotFound;  // as for a file too big to hold
    }
}

}  // namespace

OpenResult open_safe_at(const std::filesystem::path& vault, std::string_view code, Key& key) {
    KeyWipe wipe(key);
    crypto_init();  // the primitives used here need no random source
    return open_read(read_vault_at(vault), code, key);
}

std::optional<std::uint64_t> create_safe_at(const std::filesystem::path& vault,
                                            std::string_view new_code, Key& key) {
    KeyWipe wipe(key);
    try {
        if (!crypto_init()) {
            return std::nullopt;  // no random source for salt and nonce
        }
        Salt salt;
        Nonce nonce;
        random_fill(salt);  // salt first, then nonce
        random_fill(nonce);
        derive_key(new_code, salt, key);
        std::optional<Bytes> sealed = seal(key, nonce, as_bytes(WORKING_CONFIG));
        if (!sealed) {
            return std::nullopt;
        }
        Bytes file;
        file.reserve(HEADER_LEN + sealed->size());
        file.insert(file.end(), salt.begin(), salt.end());
        file.insert(file.end(), nonce.begin(), nonce.end());
        file.insert(file.end(), sealed->begin(), sealed->end());
        if (!write_vault_at(vault, file)) {
            return std::nullopt;
        }
        return file.size();
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

OpenResult open_safe(std::string_view code) {
    Key key{};
    KeyWipe wipe(key);
    crypto_init();  // as in open_safe_at
    return open_read(read_vault(), code, key);
}

// vault_path() builds a path, which can fail to be had.
std::optional<std::uint64_t> create_safe(std::string_view new_code) {
    Key key{};
    try {
        return create_safe_at(vault_path(), new_code, key);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace orva
