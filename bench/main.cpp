// orva_bench: every benchmark with repetitions, medians only, in an interleaved
// order so that a drifting machine weighs on figure and baseline alike; then
// the ratio summary. Flags given on the command line override these defaults.
#include <cstdio>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>
#include <sodium.h>

#include "summary.hpp"

int main(int argc, char** argv) {
    char repetitions[] = "--benchmark_repetitions=9";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args{argv[0], repetitions, aggregates, interleave};
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);

    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 1;
    }
    // The bare baseline needs libsodium started: sodium_init picks the fastest
    // Argon2 block function this CPU supports.
    if (sodium_init() < 0) {
        std::fprintf(stderr, "libsodium did not start\n");
        return 1;
    }
    orva::bench::SummaryReporter reporter(isatty(STDOUT_FILENO) != 0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const int missed = orva::bench::print_summary(reporter.medians());
    std::printf("\n%d goal(s) missed. Figures inform; they never fail a build.\n", missed);
    benchmark::Shutdown();
    return 0;
}
