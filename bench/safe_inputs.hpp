// A safe on disk for the open benchmarks, and the check that an open worked.
#pragma once

#include <filesystem>
#include <string>
#include <variant>

#include <benchmark/benchmark.h>

#include "bench_inputs.hpp"
#include "safe/operations.hpp"

namespace orva::bench {

// Seals a safe under CODE at `vault`; skips the benchmark when that fails.
inline bool prepare_safe(benchmark::State& state, const std::filesystem::path& vault) {
    Key key{};
    if (create_safe_at(vault, CODE, key) != 136) {
        state.SkipWithError("could not create the safe to open");
        return false;
    }
    return true;
}

inline bool opened_working_config(const OpenResult& result) {
    const auto* text = std::get_if<SecretText>(&result);
    return text != nullptr && *text == WORKING_CONFIG;
}

}  // namespace orva::bench
