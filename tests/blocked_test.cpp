// The blocked library on its own: the arena layout, the tables, the
// small-size transform against a direct DFT, the block order, and the blocked
// transform against the small-size one.
#include "blocked/blocked.hpp"
#include "kit/numeric.hpp"
#include "support/logformat.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using blocked::SampleDP;
using blocked::SampleSP;
using support::Complex;

class Blocked : public ::testing::Test {
protected:
    static void SetUpTestSuite() { blocked::setupArena(); }
};

template <class Real> using Lib = blocked::ops<Real>;
using testing_support::sameBits;

std::ptrdiff_t offset(const void* region)
{
    return static_cast<const char*>(region) - reinterpret_cast<const char*>(blocked::cDataDP);
}

// A value no twiddle can take.
template <class Real> constexpr Complex<Real> sentinel{Real(-7), Real(-7)};

// Deterministic samples in [-1, 1) without a pattern the transform could
// hide a fault behind.
template <class Real> void fillNoise(Complex<Real>* x, int n, std::uint32_t seed)
{
    std::uint32_t v = seed;
    auto next = [&v] {
        v = v * 1664525u + 1013904223u;
        return static_cast<Real>(static_cast<double>(v >> 8) / 8388608.0 - 1.0);
    };
    for (int j = 0; j < n; ++j) {
        x[j].re = next();
        x[j].im = next();
    }
}

TEST_F(Blocked, ArenaRegionsSitAtTheirOffsets)
{
    EXPECT_EQ(blocked::RAMunit, 1048576);
    EXPECT_EQ(sizeof blocked::cDataDP, blocked::arenaBytes);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocked::cDataDP) % 64, 0u);

    EXPECT_EQ(static_cast<void*>(blocked::cDataSP), static_cast<void*>(blocked::cDataDP));
    EXPECT_EQ(static_cast<void*>(blocked::cSourceSP), static_cast<void*>(blocked::cSourceDP));
    EXPECT_EQ(static_cast<void*>(blocked::cExpSP), static_cast<void*>(blocked::cExpDP));
    EXPECT_EQ(static_cast<void*>(blocked::dExpSP), static_cast<void*>(blocked::dExpDP));

    EXPECT_EQ(offset(blocked::cDataSP), blocked::dataOffset);
    EXPECT_EQ(offset(blocked::cSourceDP), blocked::sourceOffset);
    EXPECT_EQ(offset(blocked::cExpDP), blocked::fullOffset);
    EXPECT_EQ(offset(blocked::dExpDP), blocked::blockOffset);
    EXPECT_EQ(offset(blocked::table), blocked::tableOffset);

    // The largest size fills its regions exactly: a whole double-precision
    // array of data up to the source region, and of source up to the full
    // twiddle table; half as many full twiddles up to the block table.
    constexpr std::size_t largest = std::size_t{1} << logformat::lastP;
    EXPECT_EQ(offset(blocked::cDataDP + largest), offset(blocked::cSourceDP));
    EXPECT_EQ(offset(blocked::cSourceDP + largest), offset(blocked::cExpDP));
    EXPECT_EQ(offset(blocked::cExpDP + largest / 2), offset(blocked::dExpDP));
    EXPECT_LE(offset(blocked::dExpDP + blocked::blockPoints / 2), offset(blocked::table));
    EXPECT_LE(offset(blocked::table + blocked::blockPoints), sizeof blocked::cDataDP);
}

// Backing the arena with memory writes into its pages: what the regions
// held before must still be there, byte for byte.
TEST_F(Blocked, PrefaultKeepsEveryByteOfTheArena)
{
    unsigned char* const arena = reinterpret_cast<unsigned char*>(blocked::cDataDP);
    constexpr std::size_t page = 4096;
    auto pattern = [](std::size_t i) { return static_cast<unsigned char>(i * 131 + 7); };
    for (std::size_t i = 0; i < sizeof blocked::cDataDP; i += page / 2)
        arena[i] = pattern(i);

    blocked::prefaultArena();

    std::size_t changed = 0;
    for (std::size_t i = 0; i < sizeof blocked::cDataDP; i += page / 2)
        changed += arena[i] != pattern(i);
    EXPECT_EQ(changed, 0u);
}

TEST_F(Blocked, BitReversalStopsAtThirteenBits)
{
    int* const t = blocked::table;
    constexpr int mark = -12345;

    t[1024] = mark;
    blocked::bitrev(10);
    EXPECT_EQ(t[1], 512);
    EXPECT_EQ(t[3], 768);
    EXPECT_EQ(t[1023], 1023);
    EXPECT_EQ(t[1024], mark);

    constexpr int B = blocked::blockPoints;
    t[B] = mark;
    blocked::bitrev(blocked::blockP);
    EXPECT_EQ(t[1], B / 2);
    for (int i = 0; i < B; ++i)
        ASSERT_EQ(t[t[i]], i) << "not its own inverse at " << i;
    const std::vector<int> thirteen(t, t + B);

    std::memset(t, 0, B * sizeof(int));
    blocked::bitrev(logformat::lastP);
    EXPECT_EQ(std::memcmp(t, thirteen.data(), B * sizeof(int)), 0);
    EXPECT_EQ(t[B], mark);
}

// The twiddle builders at one size: how many entries each table gets, the
// values, and the block table's relation to the full table.
template <class Real> void checkTables(int N)
{
    Complex<Real>* const full = Lib<Real>::full();
    Complex<Real>* const block = Lib<Real>::block();
    const int fullCount = N / 2;
    constexpr int B = blocked::blockPoints;
    const int blockCount = N >= B ? B / 2 : N / 2;
    // At the largest size in double precision the full table ends exactly
    // where the block table begins, so there is no room for a sentinel after it.
    const bool fullEndFree =
        static_cast<std::size_t>(fullCount) * sizeof(Complex<Real>) < blocked::fullBytes;

    if (fullEndFree)
        full[fullCount] = sentinel<Real>;
    block[blockCount] = sentinel<Real>;
    full[0] = sentinel<Real>;
    block[0] = sentinel<Real>;
    Lib<Real>::createExpTable(N, -1);

    if (fullEndFree) {
        EXPECT_TRUE(sameBits(full[fullCount], sentinel<Real>)) << "full table overran";
    }
    EXPECT_TRUE(sameBits(block[blockCount], sentinel<Real>)) << "block table overran";
    if (N < 2) {
        EXPECT_TRUE(sameBits(full[0], sentinel<Real>));
        EXPECT_TRUE(sameBits(block[0], sentinel<Real>));
        return;
    }

    const Complex<Real> one{Real(1), Real(-0.0)};
    EXPECT_TRUE(sameBits(full[0], one));
    EXPECT_TRUE(sameBits(block[0], one));

    // Forward sign: entry k is close to e^(-2 pi i k / N).
    const Real tolerance = Real(8) * std::numeric_limits<Real>::epsilon();
    for (int k : {fullCount / 4, fullCount / 2, fullCount - 1}) {
        const double angle = -2.0 * 3.14159265358979323846 * k / N;
        EXPECT_NEAR(full[k].re, std::cos(angle), tolerance) << "entry " << k;
        EXPECT_NEAR(full[k].im, std::sin(angle), tolerance) << "entry " << k;
    }

    // Block entry k is full entry k * N / 8192 bit for bit (below 8192 the
    // two tables are the same).
    const int stride = N >= B ? N / B : 1;
    for (int k = 0; k < blockCount; ++k)
        ASSERT_TRUE(sameBits(block[k], full[k * stride])) << "block entry " << k;
}

TEST_F(Blocked, TwiddleTables)
{
    for (int N :
         {1, 2, 1024, blocked::blockPoints, 2 * blocked::blockPoints, 1 << logformat::lastP}) {
        SCOPED_TRACE(N);
        {
            SCOPED_TRACE("single precision");
            checkTables<float>(N);
        }
        {
            SCOPED_TRACE("double precision");
            checkTables<double>(N);
        }
    }
}

// The small-size transform against the direct DFT in long double.
template <class Real> void checkAgainstDft(int p)
{
    const int n = 1 << p;
    blocked::bitrev(p);
    Lib<Real>::createExpTable(n, -1);
    Complex<Real>* const x = Lib<Real>::source();
    Complex<Real>* const X = Lib<Real>::data();
    fillNoise(x, n, 17u + static_cast<std::uint32_t>(p));
    Lib<Real>::fft2(p, n);

    const long double twoPi = 6.283185307179586476925286766559L;
    const long double tolerance =
        4.0L * (p + 1) * static_cast<long double>(std::numeric_limits<Real>::epsilon());
    for (int k = 0; k < n; ++k) {
        long double re = 0;
        long double im = 0;
        for (int j = 0; j < n; ++j) {
            const long double angle = -twoPi * static_cast<long double>((j * k) % n) / n;
            const long double c = std::cos(angle);
            const long double s = std::sin(angle);
            re += x[j].re * c - x[j].im * s;
            im += x[j].re * s + x[j].im * c;
        }
        EXPECT_LE(std::fabs(X[k].re - re / n), tolerance) << "n = " << n << ", bin " << k;
        EXPECT_LE(std::fabs(X[k].im - im / n), tolerance) << "n = " << n << ", bin " << k;
    }
}

TEST_F(Blocked, SmallTransformMatchesDirectDft)
{
    // n = 1 is a copy, 2 and 4 run only the span-1 and span-2 loops, 8 has
    // one twiddle step of four-butterfly groups, 16 two of them.
    for (int p = 0; p <= 4; ++p) {
        SCOPED_TRACE(p);
        checkAgainstDft<float>(p);
        checkAgainstDft<double>(p);
    }
}

// Blocked transform with p <= 13: one block, p in-block stages and no
// whole-array stage, which is the small-size transform bit for bit.  Neither
// call may write the source array.
template <class Real> void checkOneBlock(int p)
{
    const int n = 1 << p;
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(Complex<Real>);
    blocked::bitrev(p);
    Lib<Real>::createExpTable(n, -1);
    Complex<Real>* const x = Lib<Real>::source();
    Complex<Real>* const X = Lib<Real>::data();
    fillNoise(x, n, 101u + static_cast<std::uint32_t>(p));
    const std::vector<Complex<Real>> input(x, x + n);

    std::memset(X, 0xff, bytes);
    Lib<Real>::fft2(p, n);
    ASSERT_EQ(std::memcmp(x, input.data(), bytes), 0) << "fft2 wrote its source";
    const std::vector<Complex<Real>> small(X, X + n);

    std::memset(X, 0xff, bytes);
    Lib<Real>::fft(p, n);
    ASSERT_EQ(std::memcmp(x, input.data(), bytes), 0) << "fft wrote its source";
    EXPECT_EQ(std::memcmp(X, small.data(), bytes), 0) << "p = " << p;
}

TEST_F(Blocked, BlockedEqualsSmallTransformUpTo8192Points)
{
    for (int p = 1; p <= blocked::blockP; ++p) {
        SCOPED_TRACE(p);
        checkOneBlock<float>(p);
        checkOneBlock<double>(p);
    }
}

// The block phase at p = 15 (four blocks, two whole-array stages), seen
// through its output.  The source is constant along each subsequence i, i +
// 4, i + 8, ..: source[x] = c[x mod 4] with c = 1, 2, 4, 8.  Block number i
// receives only c[i] / n, and its 13 in-block stages turn that constant into
// the exact sum 8192 * c[i] / n = c[i] / 4 at the block's first sample,
// with zeros elsewhere.  The full twiddle table is replaced by (1, 0), so the
// two whole-array stages merely add and subtract those four block sums in
// block-position order: v0 +- v1, v2 +- v3, then across.  With block numbers
// 0, 1, 2, 3 in positions 0, 2, 1, 3, that is v = (c0, c2, c1, c3) / 4.
template <class Real> void checkBlockOrder()
{
    constexpr int p = 15;
    constexpr int n = 1 << p;
    constexpr int B = blocked::blockPoints;
    blocked::bitrev(p);
    Lib<Real>::createExpTable(n, -1);
    Complex<Real>* const C = Lib<Real>::full();
    for (int k = 0; k < n / 2; ++k)
        C[k] = {Real(1), Real(0)};

    const Real c[4] = {1, 2, 4, 8};
    Complex<Real>* const x = Lib<Real>::source();
    for (int j = 0; j < n; ++j)
        x[j] = {c[j % 4], Real(0)};
    Lib<Real>::fft(p, n);

    const Real v[4] = {c[0] / 4, c[2] / 4, c[1] / 4, c[3] / 4};
    const Real expected[4] = {v[0] + v[1] + v[2] + v[3], v[0] - v[1] + v[2] - v[3],
                              v[0] + v[1] - v[2] - v[3], v[0] - v[1] - v[2] + v[3]};
    const Complex<Real>* const X = Lib<Real>::data();
    for (int k = 0; k < n; ++k) {
        const Real re = k % B == 0 ? expected[k / B] : Real(0);
        ASSERT_EQ(X[k].re, re) << "sample " << k;
        ASSERT_EQ(X[k].im, Real(0)) << "sample " << k;
    }
}

TEST_F(Blocked, BlockNumbersFillBitReversedPositions)
{
    {
        SCOPED_TRACE("single precision");
        checkBlockOrder<float>();
    }
    {
        SCOPED_TRACE("double precision");
        checkBlockOrder<double>();
    }
}

// Impulses at the self-paired source indices 0 and n - 1 (table entries 0
// and 8191 map to themselves): every bin has magnitude 1/n, and with the
// impulse at 0 exactly (1/n, 0).  A sample scaled twice would give 1/n^2.
template <class Real> void checkSelfPairedScale(int p)
{
    const int n = 1 << p;
    blocked::bitrev(p);
    Lib<Real>::createExpTable(n, -1);
    Complex<Real>* const x = Lib<Real>::source();
    const Complex<Real>* const X = Lib<Real>::data();
    const Real f = Real(1) / static_cast<Real>(n);
    const auto run = p <= blocked::blockP ? Lib<Real>::fft2 : Lib<Real>::fft;

    for (int j = 0; j < n; ++j)
        x[j] = {Real(0), Real(0)};
    x[0] = {Real(1), Real(0)};
    run(p, n);
    for (int k = 0; k < n; ++k) {
        ASSERT_EQ(X[k].re, f) << "impulse at 0, bin " << k;
        ASSERT_EQ(X[k].im, Real(0)) << "impulse at 0, bin " << k;
    }

    x[0] = {Real(0), Real(0)};
    x[n - 1] = {Real(1), Real(0)};
    run(p, n);
    const Real tolerance = Real(4 * p) * std::numeric_limits<Real>::epsilon();
    for (int k = 0; k < n; ++k) {
        const Real magnitude = std::hypot(X[k].re, X[k].im) * static_cast<Real>(n);
        ASSERT_NEAR(magnitude, Real(1), tolerance) << "impulse at n - 1, bin " << k;
    }
}

TEST_F(Blocked, SelfPairedSamplesAreScaledOnce)
{
    for (int p : {blocked::blockP, blocked::blockP + 1, logformat::lastP}) {
        SCOPED_TRACE(p);
        checkSelfPairedScale<float>(p);
        checkSelfPairedScale<double>(p);
    }
}

} // namespace
