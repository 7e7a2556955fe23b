#include "bench/summary.hpp"

#include <cstdio>
#include <unistd.h>

namespace bench {

SummaryReporter::SummaryReporter(bool color) : ConsoleReporter(color ? OO_ColorTabular : OO_Tabular)
{}

void SummaryReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        if (run.error_occurred)
            continue;
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        if (!median && !single)
            continue;
        for (const char* counter : {"ns/bfly", "cyc/bfly"}) {
            const auto it = run.counters.find(counter);
            if (it != run.counters.end())
                figures_[run.run_name.function_name + " " + counter] = it->second.value;
        }
        figures_[run.run_name.function_name + " seconds"] =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    ConsoleReporter::ReportRuns(runs);
}

void SummaryReporter::Finalize()
{
    ConsoleReporter::Finalize();
    std::printf("\nSummary: ratios of ns per butterfly (medians where repeated)\n");
    ratio("blocked / reference at 1024K", "blocked::fft%s/1048576", "reference::fft%s/1048576",
          "<= 0.20");
    ratio("blocked 1024K / blocked 8K", "blocked::fft%s/1048576", "blocked::fft%s2/8192", "<= 1.3");
    ratio("blocked / FFTW no SIMD at 1024K", "blocked::fft%s/1048576", "fftw_nosimd::%s/1048576",
          "<= 1.5");
    ratio("blocked / FFTW SIMD at 1024K", "blocked::fft%s/1048576", "fftw_simd::%s/1048576", "");
    for (const char* tag : {"SP", "DP"}) {
        const double cycles = find("blocked::fft%s2/8192", tag, "cyc/bfly");
        if (cycles > 0)
            std::printf("  %-34s %s %8.2f  (target <= 4)\n", "blocked at 8K, cycles per bfly", tag,
                        cycles);
    }
    const double snapshots = find("run::snapshots/16_zones", "", "seconds");
    const double run = find("run::blockbench", "", "seconds");
    if (snapshots > 0 && run > 0)
        std::printf("  %-34s    %8.2f %%  (target < 1 %%)\n", "16-zone snapshots / blockbench run",
                    100 * snapshots / run);
}

double SummaryReporter::find(const char* pattern, const char* tag, const char* counter) const
{
    char name[96];
    std::snprintf(name, sizeof name, pattern, tag);
    const auto it = figures_.find(std::string(name) + " " + counter);
    return it == figures_.end() ? 0 : it->second;
}

void SummaryReporter::ratio(const char* label, const char* numerator, const char* denominator,
                            const char* target) const
{
    for (const char* tag : {"SP", "DP"}) {
        const double a = find(numerator, tag, "ns/bfly");
        const double b = find(denominator, tag, "ns/bfly");
        if (a > 0 && b > 0)
            std::printf("  %-34s %s %8.3f%s%s%s\n", label, tag, a / b, *target ? "  (target " : "",
                        target, *target ? ")" : "");
    }
}

bool wantColor(int argc, char** argv)
{
    const std::string flag = "--benchmark_color=";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(flag, 0) == 0) {
            const std::string value = arg.substr(flag.size());
            if (value != "auto")
                return value == "true" || value == "yes" || value == "1";
        }
    }
    return isatty(STDOUT_FILENO) != 0;
}

} // namespace bench
