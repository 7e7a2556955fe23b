// The console report, then the ratios that the kernels are judged by, from
// the medians of repeated cases or from the single run of a case.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    explicit SummaryReporter(bool color);
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    double find(const char* pattern, const char* tag, const char* counter) const;
    void ratio(const char* label, const char* numerator, const char* denominator,
               const char* target) const;

    std::map<std::string, double> figures_; // "case counter" -> value
};

// Colour as --benchmark_color asks, else when standard output is a terminal.
bool wantColor(int argc, char** argv);

} // namespace bench
