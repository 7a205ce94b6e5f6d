// The two safe operations next to the bare derivation they are built around
// (the summary divides by crypto_pwhash), the part of an open after the
// derivation alone, and the per-frame existence test.
#include <filesystem>
#include <string>
#include <variant>

#include <benchmark/benchmark.h>

#include "bench_inputs.hpp"
#include "safe/operations.hpp"
#include "safe/vault_reader.hpp"
#include "safe_inputs.hpp"
#include "temp_dir.hpp"

namespace orva::bench {
namespace {

namespace fs = std::filesystem;

void open_safe_at_bench(benchmark::State& state) {
    test::TempDir dir;
    const fs::path vault = dir.path() / "vault.bin";
    Key key{};
    if (!prepare_safe(state, vault)) {
        return;
    }
    OpenResult result = OpenError::NotFound;
    for (auto _ : state) {
        result = open_safe_at(vault, CODE, key);
        benchmark::DoNotOptimize(result);
    }
    if (!test::is_working_config(result)) {
        state.SkipWithError("the safe did not open to the working configuration");
    }
}
BENCHMARK(open_safe_at_bench)->Name("open_safe_at")->Unit(benchmark::kMillisecond)->UseRealTime();

void create_safe_at_bench(benchmark::State& state) {
    test::TempDir dir;
    const fs::path vault = dir.path() / "vault.bin";
    Key key{};
    std::optional<std::uint64_t> written;
    for (auto _ : state) {
        written = create_safe_at(vault, CODE, key);
        benchmark::DoNotOptimize(written);
    }
    if (written != test::CREATED_VAULT_SIZE) {
        state.SkipWithError("create_safe_at did not write a whole safe");
    }
}
BENCHMARK(create_safe_at_bench)
    ->Name("create_safe_at")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Size rule, split, unseal and text: what open_safe_at adds to read + derive.
void open_bytes_with_key_bench(benchmark::State& state) {
    test::TempDir dir;
    const fs::path vault = dir.path() / "vault.bin";
    if (!prepare_safe(state, vault)) {
        return;
    }
    const ReadResult read = read_vault_at(vault);
    const SecretBytes* file = std::get_if<SecretBytes>(&read);
    if (file == nullptr) {
        state.SkipWithError("could not read the safe back");
        return;
    }
    Key derived{};
    derive_key(CODE, std::span<const std::uint8_t, SALT_LEN>(file->data(), SALT_LEN), derived);
    OpenResult result = OpenError::NotFound;
    for (auto _ : state) {
        result = open_bytes_with_key(*file, derived);
        benchmark::DoNotOptimize(result);
    }
    if (!test::is_working_config(result)) {
        state.SkipWithError("the bytes did not open to the working configuration");
    }
}
BENCHMARK(open_bytes_with_key_bench)->Name("open_bytes_with_key")->Unit(benchmark::kMicrosecond);

// vault.bin beside this executable: present or not, one metadata query.
void vault_exists_bench(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(vault_exists());
    }
    state.SetLabel(vault_exists() ? "vault.bin present" : "vault.bin missing");
}
BENCHMARK(vault_exists_bench)->Name("vault_exists")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orva::bench
