// What every case of a transform shares: the sweep's test signal written
// before every timed call, the arrays bound for it, the check that the
// result is the spectrum of the test signal, and the counters.
//
// Counters of a transform case:
//   ns/bfly   nanoseconds per butterfly, n/2 log2 n butterflies a call
//   cyc/bfly  the same in core clock cycles, from the clock estimate
//             (bench/clock.hpp)
//   GHz       that clock estimate, taken right before and after the case
//   MFLOPS    5 n log2 n / microseconds, the usual convention for FFTs
//   bytes     bytes the call reads or writes (arrays and tables), its
//             footprint in the caches
#pragma once

#include "bench/clock.hpp"
#include "harness/harness.hpp"
#include "support/support.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace bench {

template <class Real> void signal(int n)
{
    harness::ops<Real>::createRealData(n, harness::signalCycles(n));
}

// Binds the arrays of one precision; the other's stay unbound.
template <class Real> void bind(support::Complex<Real>* input, support::Complex<Real>* result)
{
    if constexpr (sizeof(Real) == sizeof(float))
        harness::bindArrays({input, result}, {nullptr, nullptr});
    else
        harness::bindArrays({nullptr, nullptr}, {input, result});
}

// Every iteration writes the test signal, then times `call` alone (manual
// timing): the transforms that work in place always transform the same
// input and find it freshly written in the cache, as in the programs.
// Returns the sum of the intervals.
template <class Real, class Call> double timeCalls(benchmark::State& state, int n, Call&& call)
{
    double total = 0;
    for (auto _ : state) {
        signal<Real>(n);
        const Clock::time_point t0 = Clock::now();
        call();
        const Clock::time_point t1 = Clock::now();
        const double s = seconds(t0, t1);
        state.SetIterationTime(s);
        total += s;
    }
    return total;
}

// The spectrum of the test signal is `peak` at its bin and 0 elsewhere; a
// case whose result is far from it reports an error instead of a time.  The
// margin is wide: in single precision the signal's own angles are rounded
// to a few hundredths of a radian at 1024K points.
template <class Real> bool spectrumOk(const support::Complex<Real>* x, int n, double peak)
{
    const double tolerance = 0.05 * peak;
    const support::Complex<Real>& s = x[harness::toneBin(n)];
    const support::Complex<Real>& z = x[0];
    return std::fabs(static_cast<double>(s.re) - peak) < tolerance &&
           std::fabs(static_cast<double>(s.im)) < tolerance &&
           std::fabs(static_cast<double>(z.re)) < tolerance &&
           std::fabs(static_cast<double>(z.im)) < tolerance;
}

// The counters above, for calls of 2^p = n points that took totalSeconds
// together; ghz 0 where the clock is unknown.
void setCounters(benchmark::State& state, int p, int n, double totalSeconds, double bytes,
                 double ghz);

// The name of a size in a case's name: its points.
std::string sizeName(int p);

// The unit and timing of every transform case.
benchmark::internal::Benchmark* transformCase(benchmark::internal::Benchmark* b);

} // namespace bench
