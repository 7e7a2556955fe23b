// The blocked transform and the reference transform perform the same
// butterflies with the same twiddle values, so from the sweep's test signal
// and tables they leave the same spectrum, bit for bit, at every size and in
// both precisions.  The blocked transform must also leave its source array
// as it found it.
#include "blocked/blocked.hpp"
#include "harness/harness.hpp"
#include "reference/reference.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>

namespace {

using support::Complex;

// Copy of the blocked source array taken before the transform: room for
// 2^20 double-precision samples.
alignas(64) unsigned char sourceCopy[(std::size_t{1} << 20) * sizeof(Complex<double>)];

template <class Real> struct Sweep;
template <> struct Sweep<float> {
    static Complex<float>* referenceData() { return reference::cDataSP; }
    static Complex<float>* blockedSource() { return blocked::cSourceSP; }
    static Complex<float>* blockedData() { return blocked::cDataSP; }
    static void signal(int n, float cycles) { harness::createRealDataSP(n, cycles); }
    static void referenceTables(int p, int n)
    {
        reference::bitrev(p, n);
        reference::createExpTableSP(n, -1);
    }
    static void blockedTables(int p, int n)
    {
        blocked::bitrev(p);
        blocked::createExpTableSP(n, -1);
    }
    static void referenceFft(int p, int n) { reference::fftSP(p, n); }
    static void blockedFft(int p, int n)
    {
        if (p <= 13)
            blocked::fftSP2(p, n);
        else
            blocked::fftSP(p, n);
    }
};
template <> struct Sweep<double> {
    static Complex<double>* referenceData() { return reference::cDataDP; }
    static Complex<double>* blockedSource() { return blocked::cSourceDP; }
    static Complex<double>* blockedData() { return blocked::cDataDP; }
    // The sweep forms cycles in single precision for both precisions.
    static void signal(int n, float cycles)
    {
        harness::createRealDataDP(n, static_cast<double>(cycles));
    }
    static void referenceTables(int p, int n)
    {
        reference::bitrev(p, n);
        reference::createExpTableDP(n, -1);
    }
    static void blockedTables(int p, int n)
    {
        blocked::bitrev(p);
        blocked::createExpTableDP(n, -1);
    }
    static void referenceFft(int p, int n) { reference::fftDP(p, n); }
    static void blockedFft(int p, int n)
    {
        if (p <= 13)
            blocked::fftDP2(p, n);
        else
            blocked::fftDP(p, n);
    }
};

template <class Real> void agree(int p)
{
    using S = Sweep<Real>;
    const int n = static_cast<int>(std::pow(2.0, p));
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(Complex<Real>);
    const float cycles = static_cast<float>(n) * 0.0625f;

    // Reference: signal into its data array, transformed in place.
    harness::bindArrays({reference::cDataSP, reference::cDataSP},
                        {reference::cDataDP, reference::cDataDP});
    S::signal(n, cycles);
    S::referenceTables(p, n);
    S::referenceFft(p, n);

    // Blocked: signal into the source region, result in the data region,
    // which is poisoned first so that every sample must be written.
    blocked::setupArena();
    harness::bindArrays({blocked::cSourceSP, blocked::cDataSP},
                        {blocked::cSourceDP, blocked::cDataDP});
    S::signal(n, cycles);
    S::blockedTables(p, n);
    std::memcpy(sourceCopy, S::blockedSource(), bytes);
    std::memset(S::blockedData(), 0xff, bytes);
    S::blockedFft(p, n);

    EXPECT_EQ(std::memcmp(S::blockedData(), S::referenceData(), bytes), 0)
        << "spectra differ at p = " << p;
    EXPECT_EQ(std::memcmp(S::blockedSource(), sourceCopy, bytes), 0)
        << "source array written at p = " << p;

    // Guard against two equally wrong results: the tone's bin has magnitude
    // near 1.  (Its phase drifts in single precision at the large sizes,
    // where the signal's angles step * j lose their last bits.)
    if (p >= 4) {
        const Complex<Real>& bin = S::referenceData()[n / 16];
        EXPECT_NEAR(std::hypot(bin.re, bin.im), 1.0, 1e-3);
    }
}

// (p, double precision?)
class Agreement : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(Agreement, BlockedSpectrumIsTheReferenceSpectrum)
{
    const auto [p, doublePrecision] = GetParam();
    if (doublePrecision)
        agree<double>(p);
    else
        agree<float>(p);
}

// The sweep's sizes are p = 10 .. 20; the small sizes below them exercise
// the span-1, span-2 and first four-butterfly stages on their own.
std::string caseName(const ::testing::TestParamInfo<std::tuple<int, bool>>& c)
{
    char name[16];
    std::snprintf(name, sizeof name, "p%d%s", std::get<0>(c.param),
                  std::get<1>(c.param) ? "DP" : "SP");
    return name;
}

INSTANTIATE_TEST_SUITE_P(Sizes, Agreement,
                         ::testing::Combine(::testing::Range(0, 21), ::testing::Bool()), caseName);

} // namespace
