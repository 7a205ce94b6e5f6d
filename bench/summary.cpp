#include "summary.hpp"

#include <cstdio>
#include <optional>

namespace orva::bench {

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        if (run.error_occurred || !(median || single)) {
            continue;
        }
        const double to_seconds = 1.0 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        medians_[run.run_name.function_name] = {run.GetAdjustedRealTime() * to_seconds,
                                                run.GetAdjustedCPUTime() * to_seconds};
    }
    ConsoleReporter::ReportRuns(runs);
}

namespace {

// A figure against a baseline benchmark of the same run (wall-clock medians).
struct Ratio {
    const char* figure;
    const char* baseline;
    std::optional<double> at_most;  // the goal on figure / baseline, if any
};

// A figure against a fixed budget (CPU-time median), for the frame.
struct Budget {
    const char* figure;
    double at_most_seconds;
    bool is_goal;  // false: shown as a share of the frame budget only
};

constexpr Ratio RATIOS[] = {
    {"derive_key", "crypto_pwhash", std::nullopt},
    {"derive_key", "argon2id_reference", 0.80},
    // The same memory policy on both sides (fresh pages per call): the arithmetic.
    {"derive_key", "argon2id_reference_fresh_pages", std::nullopt},
    // The kernel's share of a call: mapping and faulting in 19 MiB, then unmapping.
    {"map_19mib", "crypto_pwhash", std::nullopt},
    {"open_safe_at", "crypto_pwhash", 1.03},
    {"open_bytes_with_key", "crypto_pwhash", std::nullopt},
    {"create_safe_at", "crypto_pwhash", std::nullopt},
};

constexpr double FRAME_BUDGET = 0.5e-3;  // seconds of CPU per frame

constexpr Budget BUDGETS[] = {
    {"update_first_start", FRAME_BUDGET, true},
    {"update_opened_sections_open", FRAME_BUDGET, true},
    {"vault_exists", FRAME_BUDGET, false},  // runs once in every frame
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
    std::printf("\nSummary (medians of this run; ratios of wall-clock time)\n");
    std::printf("%-20s %11s   %-30s %11s %8s   %s\n", "figure", "median", "baseline", "median",
                "ratio", "goal");
    for (const Ratio& r : RATIOS) {
        const Median* figure = find(medians, r.figure);
        const Median* baseline = find(medians, r.baseline);
        if (figure == nullptr || baseline == nullptr || baseline->real <= 0) {
            continue;
        }
        const double ratio = figure->real / baseline->real;
        std::string goal;
        if (r.at_most) {
            const bool met = ratio <= *r.at_most;
            missed += met ? 0 : 1;
            char text[48];
            std::snprintf(text, sizeof text, "<= %.2f  %s", *r.at_most, met ? "met" : "MISSED");
            goal = text;
        }
        char ratio_text[16];
        std::snprintf(ratio_text, sizeof ratio_text, ratio >= 0.01 ? "%.3f" : "%.1e", ratio);
        std::printf("%-20s %11s   %-30s %11s %8s   %s\n", r.figure, human(figure->real).c_str(),
                    r.baseline, human(baseline->real).c_str(), ratio_text, goal.c_str());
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
