// A safe on disk for the open benchmarks.
#pragma once

#include <filesystem>
#include <string>
#include <variant>

#include <benchmark/benchmark.h>

#include "bench_inputs.hpp"
#include "safe/operations.hpp"
#include "vaults.hpp"

namespace orva::bench {

// Seals a safe under CODE at `vault`; skips the benchmark when that fails.
inline bool prepare_safe(benchmark::State& state, const std::filesystem::path& vault) {
    Key key{};
    if (create_safe_at(vault, CODE, key) != test::CREATED_VAULT_SIZE) {
        state.SkipWithError("could not create the safe to open");
        return false;
    }
    return true;
}

}  // namespace orva::bench
