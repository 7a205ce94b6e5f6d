// The key derivation three ways, same inputs and parameters (Argon2id v1.3,
// 19456 KiB, 2 passes, 1 lane, 32-byte tag): the program's derive_key, a bare
// libsodium crypto_pwhash call (the floor derive_key can reach), and Debian's
// libargon2 reference implementation (the peer a user could pick instead).
// Two more figures explain the gap between the first two and the third:
// libsodium maps fresh, pre-faulted pages for every call and unmaps them at the
// end, while the reference takes its 19 MiB from the C heap, which keeps the
// pages after the first call. `map_19mib` is that kernel work alone, and
// `argon2id_reference_fresh_pages` is the reference given the same memory
// policy as libsodium, so that the arithmetic itself is compared.
// Each checks its output against the others so that all three time one thing.
#include <array>
#include <cstdint>
#include <string_view>

#include <sys/mman.h>

#include <argon2.h>
#include <benchmark/benchmark.h>
#include <sodium.h>

#include "bench_inputs.hpp"

#ifdef ORVA_BENCH_SAFE
#include "safe/sealing.hpp"
#endif

namespace orva::bench {
namespace {

using Tag = std::array<std::uint8_t, 32>;

bool bare_pwhash(Tag& out) {
    return crypto_pwhash(out.data(), out.size(), CODE.data(), CODE.size(), SALT.data(),
                         /*opslimit=*/2, /*memlimit=*/std::size_t{19456} * 1024,
                         crypto_pwhash_ALG_ARGON2ID13) == 0;
}

// The tag every implementation must produce for CODE and SALT.
const Tag& expected_tag() {
    static const Tag tag = [] {
        Tag t{};
        bare_pwhash(t);
        return t;
    }();
    return tag;
}

void check(benchmark::State& state, const Tag& out) {
    if (out != expected_tag()) {
        state.SkipWithError("output differs from the bare crypto_pwhash tag");
    }
}

void crypto_pwhash_bench(benchmark::State& state) {
    Tag out{};
    for (auto _ : state) {
        if (!bare_pwhash(out)) {
            state.SkipWithError("crypto_pwhash failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    check(state, out);
}
BENCHMARK(crypto_pwhash_bench)->Name("crypto_pwhash")->Unit(benchmark::kMillisecond)->UseRealTime();

void argon2id_reference_bench(benchmark::State& state) {
    Tag out{};
    for (auto _ : state) {
        const int rc =
            argon2id_hash_raw(/*t_cost=*/2, /*m_cost=*/19456, /*parallelism=*/1, CODE.data(),
                              CODE.size(), SALT.data(), SALT.size(), out.data(), out.size());
        if (rc != ARGON2_OK) {
            state.SkipWithError(argon2_error_message(rc));
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    check(state, out);
}
BENCHMARK(argon2id_reference_bench)
    ->Name("argon2id_reference")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

constexpr std::size_t MEMORY_BYTES = std::size_t{19456} * 1024;

// libsodium's allocation, as it makes it (mmap with MAP_POPULATE, then munmap).
int map_fresh(std::uint8_t** memory, std::size_t bytes) {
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

void argon2id_reference_fresh_pages_bench(benchmark::State& state) {
    Tag out{};
    for (auto _ : state) {
        argon2_context context{};
        context.out = out.data();
        context.outlen = out.size();
        context.pwd = reinterpret_cast<std::uint8_t*>(const_cast<char*>(CODE.data()));
        context.pwdlen = CODE.size();
        context.salt = const_cast<std::uint8_t*>(SALT.data());
        context.saltlen = SALT.size();
        context.t_cost = 2;
        context.m_cost = 19456;
        context.lanes = context.threads = 1;
        context.version = ARGON2_VERSION_13;
        context.allocate_cbk = map_fresh;
        context.free_cbk = unmap;
        const int rc = argon2id_ctx(&context);
        if (rc != ARGON2_OK) {
            state.SkipWithError(argon2_error_message(rc));
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    check(state, out);
}
BENCHMARK(argon2id_reference_fresh_pages_bench)
    ->Name("argon2id_reference_fresh_pages")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void map_19mib_bench(benchmark::State& state) {
    for (auto _ : state) {
        std::uint8_t* memory = nullptr;
        if (map_fresh(&memory, MEMORY_BYTES) != ARGON2_OK) {
            state.SkipWithError("mmap failed");
            return;
        }
        benchmark::DoNotOptimize(memory);
        unmap(memory, MEMORY_BYTES);
    }
}
BENCHMARK(map_19mib_bench)->Name("map_19mib")->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef ORVA_BENCH_SAFE
void derive_key_bench(benchmark::State& state) {
    Key key{};
    for (auto _ : state) {
        derive_key(CODE, SALT, key);
        benchmark::DoNotOptimize(key.data());
    }
    check(state, key);
}
BENCHMARK(derive_key_bench)->Name("derive_key")->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
}  // namespace orva::bench
