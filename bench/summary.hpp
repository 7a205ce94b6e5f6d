// The ratio summary printed after a run: each figure beside its baseline and its
// goal, taken from the medians of this same run.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace orva::bench {

// Median seconds per iteration of one benchmark.
struct Median {
    double real = 0;
    double cpu = 0;
    double ratio = 0;  // the `ratio` counter of a paired benchmark, 0 if none
};

// The console output as usual, and the median of every benchmark kept aside
// (the single run when there is only one repetition).
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    // Colours only on a terminal, so that a saved report stays plain text.
    explicit SummaryReporter(bool colour) : ConsoleReporter(colour ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override;
    const std::map<std::string, Median>& medians() const { return medians_; }

  private:
    std::map<std::string, Median> medians_;
};

// Prints the figures, ratios and goals for whichever benchmarks ran. Returns
// the number of goals missed (informative only: the caller exits 0 anyway).
int print_summary(const std::map<std::string, Median>& medians);

}  // namespace orva::bench
