// The key derivation three ways, same inputs and parameters (Argon2id v1.3,
// 19456 KiB, 2 passes, 1 lane, 32-byte tag): the program's derive_key, a bare
// libsodium crypto_pwhash call (the floor derive_key can reach), and Debian's
// libargon2 reference implementation (the peer a user could pick instead).
// Two more figures explain the gap between libsodium and the reference:
// libsodium maps fresh, pre-faulted pages for every call and unmaps them at the
// end, while the reference takes its 19 MiB from the C heap, which keeps the
// pages after the first call. `map_19mib` is that kernel work alone, and
// `argon2id_reference_fresh_pages` is the reference given the same memory
// policy as libsodium, so that the arithmetic itself is compared.
// Each checks its output against the others so that all of them time one thing.
#include <sys/mman.h>

#include <benchmark/benchmark.h>

#include "bench_inputs.hpp"
#include "derivations.hpp"

#include "safe/sealing.hpp"

namespace orva::bench {
namespace {

void check(benchmark::State& state, const Tag& out) {
    if (out != expected_tag()) {
        state.SkipWithError("output differs from the bare crypto_pwhash tag");
    }
}

template <bool (*Derive)(Tag&)>
void derivation_bench(benchmark::State& state) {
    Tag out{};
    for (auto _ : state) {
        if (!Derive(out)) {
            state.SkipWithError("the derivation failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    check(state, out);
}
BENCHMARK(derivation_bench<sodium_derive>)
    ->Name("crypto_pwhash")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(derivation_bench<reference_derive>)
    ->Name("argon2id_reference")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(derivation_bench<reference_derive_fresh_pages>)
    ->Name("argon2id_reference_fresh_pages")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void map_19mib_bench(benchmark::State& state) {
    constexpr std::size_t bytes = std::size_t{19456} * 1024;
    for (auto _ : state) {
        void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (memory == MAP_FAILED) {
            state.SkipWithError("mmap failed");
            return;
        }
        benchmark::DoNotOptimize(memory);
        munmap(memory, bytes);
    }
}
BENCHMARK(map_19mib_bench)->Name("map_19mib")->Unit(benchmark::kMillisecond)->UseRealTime();

void derive_key_bench(benchmark::State& state) {
    Key key{};
    for (auto _ : state) {
        derive_key(CODE, SALT, key);
        benchmark::DoNotOptimize(key.data());
    }
    check(state, key);
}
BENCHMARK(derive_key_bench)->Name("derive_key")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orva::bench
