#include "bench/clock.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

namespace bench {

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

namespace {

#if defined(__x86_64__)
// Seconds for `rounds` x 1000 dependent adds: 1000 cycles a round.
double addChainSeconds(int rounds)
{
    std::uint64_t x = 0;
    const Clock::time_point t0 = Clock::now();
    for (int r = 0; r < rounds; ++r)
        asm volatile(".rept 1000\n\taddq $1, %0\n\t.endr" : "+r"(x));
    const Clock::time_point t1 = Clock::now();
    benchmark::DoNotOptimize(x);
    return seconds(t0, t1);
}

// The fastest of a few chains of `rounds` thousand cycles after a warm-up,
// so that a chain interrupted by the scheduler does not count.  0: unknown.
double estimateCoreGHz(int rounds, int tries)
{
    addChainSeconds(rounds);
    double best = 1e9;
    for (int k = 0; k < tries; ++k)
        best = std::min(best, addChainSeconds(rounds));
    return static_cast<double>(rounds) * 1000.0 / best * 1e-9;
}
#else
double estimateCoreGHz(int, int) { return 0; }
#endif

} // namespace

double caseGHz() { return estimateCoreGHz(2000, 4); }

} // namespace bench
