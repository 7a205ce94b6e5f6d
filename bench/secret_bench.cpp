// The secret storage's own cost: a code's text taken, grown once past its
// first buffer and given back, as a field does when a code outgrows it.
#include <string_view>

#include <benchmark/benchmark.h>

#include "safe/secret.hpp"

namespace orva::bench {
namespace {

void secret_text_grow_bench(benchmark::State& state) {
    constexpr std::string_view CODE =
        "a code of exactly sixty-three bytes, as long as a field's first";
    static_assert(CODE.size() == 63);
    for (auto _ : state) {
        SecretText text(CODE);  // one buffer
        text.push_back('!');    // a second, larger one; the first given back
        benchmark::DoNotOptimize(text.data());
    }  // the second given back
}
BENCHMARK(secret_text_grow_bench)->Name("secret_text_grow")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orva::bench
