// FFTW 3 at the same sizes, complex, forward, in place, FFTW_MEASURE plans,
// with and without SIMD:
//   fftw_simd::SP / DP            every size
//   fftw_nosimd::SP / DP          every size, FFTW_NO_SIMD
// Its arrays are static like the programs' own.  Without FFTW at build time
// there are no such cases.
#include "bench/cases.hpp"
#include "bench/transform_case.hpp"
#include "support/logformat.hpp"

#include <benchmark/benchmark.h>

#if defined(FFTBENCH_HAVE_FFTW)
#include <fftw3.h>
#endif

#include <string>

namespace bench {

#if defined(FFTBENCH_HAVE_FFTW)
namespace {

using support::Complex;

alignas(64) Complex<float> fftwDataSP[1 << logformat::lastP];
alignas(64) Complex<double> fftwDataDP[1 << logformat::lastP];

template <class Real> struct Fftw;

template <> struct Fftw<float> {
    static Complex<float>* data() { return fftwDataSP; }
    static void* plan(int n, unsigned flags)
    {
        fftwf_complex* x = reinterpret_cast<fftwf_complex*>(fftwDataSP);
        return fftwf_plan_dft_1d(n, x, x, FFTW_FORWARD, flags);
    }
    static void execute(void* plan) { fftwf_execute(static_cast<fftwf_plan>(plan)); }
    static void destroy(void* plan) { fftwf_destroy_plan(static_cast<fftwf_plan>(plan)); }
};

template <> struct Fftw<double> {
    static Complex<double>* data() { return fftwDataDP; }
    static void* plan(int n, unsigned flags)
    {
        fftw_complex* x = reinterpret_cast<fftw_complex*>(fftwDataDP);
        return fftw_plan_dft_1d(n, x, x, FFTW_FORWARD, flags);
    }
    static void execute(void* plan) { fftw_execute(static_cast<fftw_plan>(plan)); }
    static void destroy(void* plan) { fftw_destroy_plan(static_cast<fftw_plan>(plan)); }
};

template <class Real> void fftwCase(benchmark::State& state, bool simd, int p)
{
    using F = Fftw<Real>;
    const int n = 1 << p;
    // Planning overwrites the array; FFTW keeps the wisdom of a size, so a
    // repetition plans again at once.
    void* plan = F::plan(n, FFTW_MEASURE | (simd ? 0u : FFTW_NO_SIMD));
    if (plan == nullptr) {
        state.SkipWithError("FFTW could not plan this size");
        return;
    }
    bind<Real>(F::data(), F::data());
    const double ghzBefore = caseGHz();
    const double total = timeCalls<Real>(state, n, [plan] { F::execute(plan); });
    const double ghz = 0.5 * (ghzBefore + caseGHz());
    F::destroy(plan);
    // FFTW does not scale: the peak is n.
    if (!spectrumOk(F::data(), n, static_cast<double>(n))) {
        state.SkipWithError("wrong spectrum");
        return;
    }
    setCounters(state, p, n, total, n * static_cast<double>(sizeof(Complex<Real>)), ghz);
}

} // namespace

template <class Real> void registerFftw()
{
    const std::string tag = harness::ops<Real>::tag;
    for (const bool simd : {true, false}) {
        const std::string name = (simd ? "fftw_simd::" : "fftw_nosimd::") + tag + "/";
        for (int p = logformat::firstP; p <= logformat::lastP; ++p)
            transformCase(benchmark::RegisterBenchmark((name + sizeName(p)).c_str(), fftwCase<Real>,
                                                       simd, p));
    }
}

void addFftwContext() { benchmark::AddCustomContext("FFTW", fftw_version); }
#else
template <class Real> void registerFftw() {}

void addFftwContext()
{
    benchmark::AddCustomContext("FFTW", "not found at build time: no comparison");
}
#endif

template void registerFftw<float>();
template void registerFftw<double>();

} // namespace bench
