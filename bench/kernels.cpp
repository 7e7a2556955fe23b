// The kernels of both programs, each at every size of the grid it serves, in
// both precisions:
//   reference::fftSP / fftDP      every size    (basebench)
//   blocked::fftSP2 / fftDP2      up to 8K      (blockbench, small sizes)
//   blocked::fftSP / fftDP        from 16K      (blockbench, blocked sizes)
// Every case is prepared the way the sweep prepares a pass: the program's
// own set-up and table hooks (harness::Program) build the tables for the
// size.
#include "bench/cases.hpp"
#include "bench/transform_case.hpp"
#include "blocked/blocked.hpp"
#include "programs/basebench.hpp"
#include "programs/blockbench.hpp"
#include "reference/reference.hpp"
#include "support/logformat.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace bench {

namespace {

using logformat::firstP;
using logformat::lastP;
using support::Complex;
constexpr int lastSmallP = blocked::blockP; // blockbench's small-size kernel up to 8K

enum class Kind { reference, blockedSmall, blockedLarge };

// A kernel at one size: its call, where its result lies, and the bytes it
// reads or writes.
struct Kernel {
    void (*transform)(int, int);
    const void* result;
    double bytes;
};

template <class Real> Kernel kernelOf(Kind kind, int n)
{
    using R = reference::ops<Real>;
    using B = blocked::ops<Real>;
    const double sample = sizeof(Complex<Real>);
    switch (kind) {
    case Kind::reference:
        // In place: the signal goes into the data array itself.
        return {R::fft, R::data(), n * sample + n * 4.0 + n / 2 * sample}; // data, table, twiddles
    case Kind::blockedSmall:
        return {B::fft2, B::data(),
                2 * n * sample + n * 4.0 + n / 2 * sample}; // source, data, tables
    case Kind::blockedLarge:
        // source, data, one block's bit-reversal table and twiddles, full twiddles
        return {B::fft, B::data(),
                2 * n * sample + blocked::blockPoints * 4.0 + blocked::blockPoints / 2 * sample +
                    n / 2 * sample};
    }
    return {nullptr, nullptr, 0};
}

template <class Real> void kernelCase(benchmark::State& state, Kind kind, int p)
{
    const int n = 1 << p;
    // The program's own set-up and tables, in its sweep's order: at a size
    // the single-precision tables come first (basebench builds the
    // bit-reversal table there).
    const harness::Program& program =
        kind == Kind::reference ? programs::basebench : programs::blockbench;
    program.setup();
    program.prepareSP(p, n);
    if constexpr (harness::ops<Real>::precision == 1)
        program.prepareDP(p, n);
    const Kernel kernel = kernelOf<Real>(kind, n);
    const double ghzBefore = caseGHz();
    const double total = timeCalls<Real>(state, n, [&] { kernel.transform(p, n); });
    if (!spectrumOk(static_cast<const Complex<Real>*>(kernel.result), n, 1.0)) {
        state.SkipWithError("wrong spectrum");
        return;
    }
    setCounters(state, p, n, total, kernel.bytes, 0.5 * (ghzBefore + caseGHz()));
}

// "blocked::fftSP2/1024": the family, the precision, the kernel's suffix and
// the size, at each size from 2^fromP to 2^toP.
template <class Real>
void registerKind(const char* family, const char* suffix, Kind kind, int fromP, int toP)
{
    const std::string name = family + std::string(harness::ops<Real>::tag) + suffix + "/";
    for (int p = fromP; p <= toP; ++p)
        transformCase(
            benchmark::RegisterBenchmark((name + sizeName(p)).c_str(), kernelCase<Real>, kind, p));
}

} // namespace

template <class Real> void registerKernels()
{
    registerKind<Real>("reference::fft", "", Kind::reference, firstP, lastP);
    registerKind<Real>("blocked::fft", "2", Kind::blockedSmall, firstP, lastSmallP);
    registerKind<Real>("blocked::fft", "", Kind::blockedLarge, lastSmallP + 1, lastP);
}

template void registerKernels<float>();
template void registerKernels<double>();

} // namespace bench
