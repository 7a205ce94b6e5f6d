/*
 * Computes one Argon2id tag by libsodium, by libargon2, and by libargon2 with its working memory
 * mapped anew for the call. All three share one pass count and memory size, since a change to
 * either changes the tag.
 */
#include "derivations.hpp"

#include <sys/mman.h>

#include <argon2.h>
#include <sodium.h>

#include "bench_inputs.hpp"

namespace orva::bench {
namespace {

constexpr unsigned OPS = 2;
constexpr unsigned MEMORY_KIB = 19456;

int map_fresh(std::uint8_t** memory, std::size_t bytes) {
    // MAP_POPULATE faults the pages in here, before the hashing first touches them.
    void* base = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (base == MAP_FAILED) {
        return ARGON2_MEMORY_ALLOCATION_ERROR;
    }
    *memory = static_cast<std::uint8_t*>(base);
    return ARGON2_OK;
}

void unmap(std::uint8_t* memory, std::size_t bytes) {
    munmap(memory, bytes);
}

}  // namespace

bool sodium_derive(Tag& out) {
    // The memory limit is in bytes, 19456 * 1024 = 19922944, where libargon2 takes KiB. No salt
    // length is passed: crypto_pwhash reads exactly 16 bytes.
    return crypto_pwhash(out.data(), out.size(), CODE.data(), CODE.size(), SALT.data(), OPS,
                         std::size_t{MEMORY_KIB} * 1024, crypto_pwhash_ALG_ARGON2ID13) == 0;
}

bool reference_derive(Tag& out) {
    return argon2id_hash_raw(OPS, MEMORY_KIB, /*parallelism=*/1, CODE.data(), CODE.size(),
                             SALT.data(), SALT.size(), out.data(), out.size()) == ARGON2_OK;
}

bool reference_derive_fresh_pages(Tag& out) {
    argon2_context context{};
    context.out = out.data();
    context.outlen = out.size();
    // The context's pointers are not const; with flags left zero, libargon2 does not wipe the
    // password, so the constant is only read.
    context.pwd = reinterpret_cast<std::uint8_t*>(const_cast<char*>(CODE.data()));
    context.pwdlen = CODE.size();
    context.salt = const_cast<std::uint8_t*>(SALT.data());
    context.saltlen = SALT.size();
    context.t_cost = OPS;
    context.m_cost = MEMORY_KIB;
    context.lanes = context.threads = 1;
    context.version = ARGON2_VERSION_13;
    context.allocate_cbk = map_fresh;
    context.free_cbk = unmap;
    return argon2id_ctx(&context) == ARGON2_OK;
}

const Tag& expected_tag() {
    // Derived on the first call only, then shared.
    static const Tag tag = [] {
        Tag t{};
        sodium_derive(t);
        return t;
    }();
    return tag;
}

}  // namespace orva::bench
