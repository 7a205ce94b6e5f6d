#include "summary.hpp"

#include <cstdio>
#include <optional>

namespace orva::bench {
namespace {

// Google Benchmark 1.7 (Debian 12) flags a failed run, 1.8 (Debian 13) says
// it was skipped with an error.
template <class Run>
bool failed(const Run& run) {
    if constexpr (requires { run.error_occurred; }) {
        return run.error_occurred;
    } else {
        return static_cast<int>(run.skipped) != 0;  // 0: not skipped
    }
}

}  // namespace

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        if (failed(run) || !(median || single)) {
            continue;
        }
        const double to_seconds = 1.0 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        const auto ratio = run.counters.find("ratio");
        medians_[run.run_name.function_name] = {
            run.GetAdjustedRealTime() * to_seconds, run.GetAdjustedCPUTime() * to_seconds,
            ratio == run.counters.end() ? 0.0 : static_cast<double>(ratio->second)};
    }
    ConsoleReporter::ReportRuns(runs);
}

namespace {

// A figure against a baseline benchmark of the same run (wall-clock medians).
struct Ratio {
    const char* figure;
    const char* baseline;
};

// A paired benchmark: figure and baseline called alternately (paired_bench.cpp).
struct Paired {
    const char* name;
    std::optional<double> at_most;  // the goal on figure / baseline, if any
};

// The goals are judged on the paired ratios, which hold on a busy machine.
constexpr Paired PAIRED[] = {
    {"paired:derive_key/argon2id_reference", 0.80},
    {"paired:open_safe_at/crypto_pwhash", 1.03},
    {"paired:create_safe_at/crypto_pwhash", std::nullopt},
};

// A figure against a fixed budget (CPU-time median), for the frame.
struct Budget {
    const char* figure;
    double at_most_seconds;
    bool is_goal;  // false: shown as a share of the frame budget only
};

constexpr Ratio RATIOS[] = {
    {"derive_key", "crypto_pwhash"},
    {"derive_key", "argon2id_reference"},
    // The same memory policy on both sides (fresh pages per call): the arithmetic.
    {"derive_key", "argon2id_reference_fresh_pages"},
    // The kernel's share of a call: mapping and faulting in 19 MiB, then unmapping.
    {"map_19mib", "crypto_pwhash"},
    {"open_safe_at", "crypto_pwhash"},
    {"open_bytes_with_key", "crypto_pwhash"},
    {"create_safe_at", "crypto_pwhash"},
};

constexpr double FRAME_BUDGET = 0.5e-3;  // seconds of CPU per frame

constexpr Budget BUDGETS[] = {
    {"update_first_start", FRAME_BUDGET, true},
    {"update_opened_sections_open", FRAME_BUDGET, true},
    {"update_keystroke", FRAME_BUDGET, true},
    {"vault_exists", FRAME_BUDGET, false},  // runs once in every frame
    // The shell's digest of every frame's draw data, on the largest frame.
    {"frame_picture_digest", FRAME_BUDGET, false},
};

const Median* find(const std::map<std::string, Median>& medians, const char* name) {
    const auto it = medians.find(name);
    return it == medians.end() ? nullptr : &it->second;
}

// "31.42 ms", "812 ns": three significant figures in a readable unit.
std::string human(double seconds) {
    const char* unit = "s";
    double value = seconds;
    if (seconds < 1e-6) {
        value = seconds * 1e9, unit = "ns";
    } else if (seconds < 1e-3) {
        value = seconds * 1e6, unit = "us";
    } else if (seconds < 1) {
        value = seconds * 1e3, unit = "ms";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.4g %s", value, unit);
    return text;
}

}  // namespace

int print_summary(const std::map<std::string, Median>& medians) {
    int missed = 0;
    std::printf(
        "\nSummary of this run\n\nPaired: figure and baseline called alternately, median of "
        "the per-pair ratios (the goals)\n");
    std::printf("%-40s %8s   %s\n", "figure / baseline", "ratio", "goal");
    for (const Paired& p : PAIRED) {
        const Median* run = find(medians, p.name);
        if (run == nullptr || run->ratio <= 0) {
            continue;
        }
        std::string goal;
        if (p.at_most) {
            const bool met = run->ratio <= *p.at_most;
            missed += met ? 0 : 1;
            char text[48];
            std::snprintf(text, sizeof text, "<= %.2f  %s", *p.at_most, met ? "met" : "MISSED");
            goal = text;
        }
        std::printf("%-40s %8.3f   %s\n", p.name + 7, run->ratio, goal.c_str());
    }

    std::printf("\nSeparate benchmarks: ratio of their wall-clock medians\n");
    std::printf("%-20s %11s   %-30s %11s %8s\n", "figure", "median", "baseline", "median", "ratio");
    for (const Ratio& r : RATIOS) {
        const Median* figure = find(medians, r.figure);
        const Median* baseline = find(medians, r.baseline);
        if (figure == nullptr || baseline == nullptr || baseline->real <= 0) {
            continue;
        }
        const double ratio = figure->real / baseline->real;
        char ratio_text[16];
        std::snprintf(ratio_text, sizeof ratio_text, ratio >= 0.01 ? "%.3f" : "%.1e", ratio);
        std::printf("%-20s %11s   %-30s %11s %8s\n", r.figure, human(figure->real).c_str(),
                    r.baseline, human(baseline->real).c_str(), ratio_text);
    }
    std::printf("\n%-28s %11s %11s %9s   %s\n", "figure (CPU time)", "median", "budget", "share",
                "goal");
    for (const Budget& b : BUDGETS) {
        const Median* figure = find(medians, b.figure);
        if (figure == nullptr) {
            continue;
        }
        const double share = figure->cpu / b.at_most_seconds;
        const bool met = share <= 1.0;
        missed += b.is_goal && !met ? 1 : 0;
        const char* goal = !b.is_goal ? "" : met ? "met" : "MISSED";
        std::printf("%-28s %11s %11s %8.1f%%   %s\n", b.figure, human(figure->cpu).c_str(),
                    human(b.at_most_seconds).c_str(), share * 100, goal);
    }
    return missed;
}

}  // namespace orva::bench
