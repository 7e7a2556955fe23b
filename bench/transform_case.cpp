#include "bench/transform_case.hpp"

#include <string>

namespace bench {

namespace {

double butterflies(int p, int n) { return 0.5 * n * p; }

} // namespace

void setCounters(benchmark::State& state, int p, int n, double totalSeconds, double bytes,
                 double ghz)
{
    const double calls = static_cast<double>(state.iterations());
    const double nsPerButterfly = totalSeconds * 1e9 / (calls * butterflies(p, n));
    state.counters["ns/bfly"] = nsPerButterfly;
    if (ghz > 0) {
        state.counters["cyc/bfly"] = nsPerButterfly * ghz;
        state.counters["GHz"] = ghz;
    }
    state.counters["MFLOPS"] = 5.0 * n * p / (totalSeconds * 1e6 / calls);
    state.counters["bytes"] =
        benchmark::Counter(bytes, benchmark::Counter::kDefaults, benchmark::Counter::OneK::kIs1024);
}

std::string sizeName(int p) { return std::to_string(1 << p); }

benchmark::internal::Benchmark* transformCase(benchmark::internal::Benchmark* b)
{
    return b->UseManualTime()->Unit(benchmark::kMicrosecond);
}

} // namespace bench
