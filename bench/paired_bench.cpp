// Figure and baseline called alternately within one benchmark, each call timed
// on its own; the counter `ratio` is the median of the per-pair ratios. A busy
// or drifting machine slows both calls of a pair alike, so this ratio holds
// where the ratio of two separately run medians wanders by several percent.
// The order within a pair alternates, so neither side always runs second.
#include <algorithm>
#include <chrono>
#include <string>
#include <variant>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_inputs.hpp"
#include "derivations.hpp"
#include "safe/operations.hpp"
#include "safe_inputs.hpp"
#include "temp_dir.hpp"

namespace orva::bench {
namespace {

using Clock = std::chrono::steady_clock;

template <class Call>
double seconds(Call&& call) {
    const auto start = Clock::now();
    call();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    const auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Runs pairs until the benchmark has enough time and records the median
// figure/baseline ratio. `figure` and `baseline` return false on failure.
template <class Figure, class Baseline>
void run_pairs(benchmark::State& state, Figure&& figure, Baseline&& baseline) {
    std::vector<double> ratios;
    bool ok = true;
    for (auto _ : state) {
        double figure_s = 0;
        double baseline_s = 0;
        if (ratios.size() % 2 == 0) {
            baseline_s = seconds([&] { ok &= baseline(); });
            figure_s = seconds([&] { ok &= figure(); });
        } else {
            figure_s = seconds([&] { ok &= figure(); });
            baseline_s = seconds([&] { ok &= baseline(); });
        }
        ratios.push_back(figure_s / baseline_s);
    }
    if (!ok) {
        state.SkipWithError("a call in the pair failed");
        return;
    }
    state.counters["ratio"] = median(std::move(ratios));
}

void paired_derive_key_vs_reference(benchmark::State& state) {
    Key key{};
    Tag tag{};
    run_pairs(
        state,
        [&] {
            derive_key(CODE, SALT, key);
            return key == expected_tag();
        },
        [&] { return reference_derive(tag); });
}
BENCHMARK(paired_derive_key_vs_reference)
    ->Name("paired:derive_key/argon2id_reference")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void paired_open_vs_crypto_pwhash(benchmark::State& state) {
    test::TempDir dir;
    const std::filesystem::path vault = dir.path() / "vault.bin";
    Key key{};
    if (!prepare_safe(state, vault)) {
        return;
    }
    Tag tag{};
    run_pairs(
        state, [&] { return test::is_working_config(open_safe_at(vault, CODE, key)); },
        [&] { return sodium_derive(tag); });
}
BENCHMARK(paired_open_vs_crypto_pwhash)
    ->Name("paired:open_safe_at/crypto_pwhash")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void paired_create_vs_crypto_pwhash(benchmark::State& state) {
    test::TempDir dir;
    const std::filesystem::path vault = dir.path() / "vault.bin";
    Key key{};
    Tag tag{};
    run_pairs(
        state, [&] { return create_safe_at(vault, CODE, key) == test::CREATED_VAULT_SIZE; },
        [&] { return sodium_derive(tag); });
}
BENCHMARK(paired_create_vs_crypto_pwhash)
    ->Name("paired:create_safe_at/crypto_pwhash")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace orva::bench
