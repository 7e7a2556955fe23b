// The reference transform: the bit-reversal table, the twiddle tables, the
// transform against a DFT far more exact than the working precision,
// the butterfly's rounding rule and the scaling of the reordering.
#include "kit/numeric.hpp"
#include "reference/reference.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using support::Complex;

template <class Real> using Ref = reference::ops<Real>;
using testing_support::libSinCos;
using testing_support::Rule;
using testing_support::sameBits;

template <class Real> Complex<Real> sentinel()
{
    return {Real(12345.5), std::numeric_limits<Real>::quiet_NaN()};
}

// Deterministic values in [-1, 1) with full mantissas.
class Lcg {
public:
    double next()
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state_ >> 11) * 0x1p-52 - 1.0;
    }

private:
    std::uint64_t state_ = 0x9e3779b97f4a7c15ULL;
};

template <class Real> class Reference : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(Reference, Precisions, testing_support::PrecisionNames);

// --- bit-reversal table ---------------------------------------------------

TEST(Bitrev, KnownEntries)
{
    struct Case {
        int p, i, r;
    };
    const Case cases[] = {
        {10, 0, 0},       {10, 1, 512},
        {10, 2, 256},     {10, 3, 768},
        {10, 1023, 1023}, {4, 6, 6},
        {4, 1, 8},        {1, 1, 1},
        {20, 1, 1 << 19}, {20, (1 << 20) - 2, (1 << 19) - 1},
    };
    for (const Case& c : cases) {
        reference::bitrev(c.p, 1 << c.p);
        EXPECT_EQ(reference::table[c.i], c.r) << "p " << c.p << ", i " << c.i;
    }
}

// Every entry is the bit reversal of its index (checked by the recurrence
// rev(i) = rev(i / 2) / 2 + (i mod 2) * n / 2), the table is its own
// inverse, and the entry after the last is left alone.
TEST(Bitrev, ReversesEveryIndexAndIsAnInvolution)
{
    for (int p : {1, 2, 3, 4, 5, 9, 10, 13, 16, 19, 20}) {
        SCOPED_TRACE("p " + std::to_string(p));
        const int n = 1 << p;
        if (n < reference::maxPoints)
            reference::table[n] = -77;
        reference::bitrev(p, n);
        const int* t = reference::table;
        int wrong = 0;
        for (int i = 0; i < n && wrong < 5; ++i) {
            const int expected = (i == 0 ? 0 : t[i >> 1] >> 1) | ((i & 1) << (p - 1));
            if (t[i] != expected || t[t[i]] != i) {
                ADD_FAILURE() << "table[" << i << "] = " << t[i] << ", expected " << expected;
                ++wrong;
            }
        }
        if (n < reference::maxPoints) {
            EXPECT_EQ(t[n], -77);
        }
    }
}

TEST(Bitrev, ZeroBitsGiveZeros)
{
    for (int n : {1, 2, 8}) {
        for (int i = 0; i <= n; ++i)
            reference::table[i] = -1;
        reference::bitrev(0, n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(reference::table[i], 0) << "n " << n << ", i " << i;
        EXPECT_EQ(reference::table[n], -1) << "n " << n;
    }
}

// --- twiddle tables -------------------------------------------------------

// floor(N/2) entries, each bit for bit (cos, sin) of the one rounded step
// times k; nothing from entry floor(N/2) on.
TYPED_TEST(Reference, TwiddleTableEntriesAndCount)
{
    using Real = TypeParam;
    struct Case {
        int N, s;
    };
    const Case cases[] = {{1024, -1}, {1023, -1}, {4096, -1}, {17, -1}, {3, -1},
                          {2, -1},    {1, -1},    {0, -1},    {1024, 1}};
    Complex<Real>* w = Ref<Real>::exps();
    for (const Case& c : cases) {
        SCOPED_TRACE("N " + std::to_string(c.N) + ", s " + std::to_string(c.s));
        const int count = c.N / 2;
        for (int k = 0; k < count + 4; ++k)
            w[k] = sentinel<Real>();
        Ref<Real>::createExpTable(c.N, c.s);

        const Real pi = support::pi<Real>();
        const Real step = ((pi + pi) * static_cast<Real>(c.s)) / static_cast<Real>(c.N);
        int wrong = 0;
        for (int k = 0; k < count && wrong < 5; ++k) {
            Complex<Real> expected;
            libSinCos(step * static_cast<Real>(k), expected.im, expected.re);
            if (!sameBits(w[k], expected)) {
                ADD_FAILURE() << "entry " << k << " = (" << w[k].re << ", " << w[k].im << ")";
                ++wrong;
            }
        }
        for (int k = count; k < count + 4; ++k)
            EXPECT_TRUE(sameBits(w[k], sentinel<Real>())) << "entry " << k << " was written";
    }
}

TYPED_TEST(Reference, TwiddleValues)
{
    using Real = TypeParam;
    const Real eps = std::numeric_limits<Real>::epsilon();
    const double h = std::sqrt(0.5);
    struct Case {
        int N, s, k;
        double re, im;
    };
    const Case cases[] = {
        {1024, -1, 128, h, -h},  {1024, -1, 256, 0, -1},
        {1024, -1, 384, -h, -h}, {1024, -1, 511, -0.9999811752826011, -0.006135884649154799},
        {1024, 1, 256, 0, 1},    {7, -1, 2, -0.22252093395631434, -0.9749279121818236}};
    for (const Case& c : cases) {
        Ref<Real>::createExpTable(c.N, c.s);
        const Complex<Real> w = Ref<Real>::exps()[c.k];
        EXPECT_NEAR(w.re, c.re, 8 * eps) << "N " << c.N << ", s " << c.s << ", k " << c.k;
        EXPECT_NEAR(w.im, c.im, 8 * eps) << "N " << c.N << ", s " << c.s << ", k " << c.k;
    }

    // Entry 0 of the forward table is (1, -0): the angle is the negative
    // step times zero.
    for (int N : {2, 1024, 1023}) {
        Ref<Real>::createExpTable(N, -1);
        const Complex<Real> one{Real(1), -Real(0)};
        const Complex<Real> w0 = Ref<Real>::exps()[0];
        EXPECT_TRUE(sameBits(w0, one)) << "N " << N;
        EXPECT_TRUE(std::signbit(w0.im)) << "N " << N;
    }
}

// --- the transform against an exact DFT -----------------------------------

using testing_support::cosSinOfTurn;
using testing_support::DoubleDouble;

enum class Input { impulse, constant, tone, random };

template <class Real> std::vector<Complex<Real>> makeInput(Input kind, int n)
{
    std::vector<Complex<Real>> x(static_cast<std::size_t>(n), Complex<Real>{0, 0});
    const int m = n >= 16 ? n / 16 : 1; // the tone's cycles
    Lcg lcg;
    for (int j = 0; j < n; ++j) {
        Complex<Real>& s = x[static_cast<std::size_t>(j)];
        switch (kind) {
        case Input::impulse:
            s = {Real(j == 0 ? 1 : 0), 0};
            break;
        case Input::constant:
            s = {1, 0};
            break;
        case Input::tone: {
            DoubleDouble c, sine;
            cosSinOfTurn(static_cast<long long>(j) * m, n, c, sine);
            s = {static_cast<Real>(c.hi), static_cast<Real>(sine.hi)};
            break;
        }
        case Input::random:
            s.re = static_cast<Real>(lcg.next());
            s.im = static_cast<Real>(lcg.next());
            break;
        }
    }
    return x;
}

// The exact DFT's arithmetic: double for single precision (29 more bits
// than the transform's), a double-double for double precision.
template <class Real> struct Exact;
template <> struct Exact<float> {
    using Type = double;
    static double of(const DoubleDouble& v) { return v.hi; }
    static double toDouble(double v) { return v; }
};
template <> struct Exact<double> {
    using Type = DoubleDouble;
    static DoubleDouble of(const DoubleDouble& v) { return v; }
    static double toDouble(const DoubleDouble& v) { return v.hi; }
};

template <class T> struct ComplexOf {
    T re, im;
};
template <class T> ComplexOf<T> operator*(const ComplexOf<T>& a, const ComplexOf<T>& b)
{
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
template <class T> ComplexOf<T> operator+(const ComplexOf<T>& a, const ComplexOf<T>& b)
{
    return {a.re + b.re, a.im + b.im};
}

// X[k] = (1/n) sum_j x[j] w^(jk), w = e^(-2 pi i/n), n = 2^p, in the exact
// arithmetic, with the twiddles from their series (no maths library, no
// table or step of the transform under test).  Every sum is taken in full,
// in two rounds of shorter DFTs over n = n1 n2 points, j = j1 n2 + j2 and
// k = k1 + n1 k2 (w^(j1 n k2) = 1):
//   Y[k1][j2] = w^(j2 k1) sum_j1 x[j1 n2 + j2] w^(n2 j1 k1)
//   X[k1 + n1 k2] = sum_j2 Y[k1][j2] w^(n1 j2 k2)
// which costs n (n1 + n2) terms instead of n^2.
template <class Real>
std::vector<ComplexOf<typename Exact<Real>::Type>> exactDft(const std::vector<Complex<Real>>& x,
                                                            int p)
{
    using T = typename Exact<Real>::Type;
    using C = ComplexOf<T>;
    const int n = 1 << p;
    const int n1 = 1 << (p - p / 2);
    const int n2 = n / n1;
    std::vector<C> w(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        DoubleDouble c, s;
        cosSinOfTurn(k, n, c, s);
        w[static_cast<std::size_t>(k)] = {Exact<Real>::of(c), Exact<Real>::of(-s)};
    }
    const auto power = [&](long long e) { return w[static_cast<std::size_t>(e % n)]; };
    std::vector<C> y(static_cast<std::size_t>(n));
    for (int j2 = 0; j2 < n2; ++j2)
        for (int k1 = 0; k1 < n1; ++k1) {
            C sum{};
            for (int j1 = 0; j1 < n1; ++j1) {
                const Complex<Real>& v = x[static_cast<std::size_t>(j1 * n2 + j2)];
                sum = sum + C{T{v.re}, T{v.im}} * power(static_cast<long long>(n2) * j1 * k1);
            }
            y[static_cast<std::size_t>(k1 * n2 + j2)] =
                sum * power(static_cast<long long>(j2) * k1);
        }
    // 1/n is a power of two: the scaling is exact.
    const C scale{T{1.0 / n}, T{}};
    std::vector<C> X(static_cast<std::size_t>(n));
    for (int k1 = 0; k1 < n1; ++k1)
        for (int k2 = 0; k2 < n2; ++k2) {
            C sum{};
            for (int j2 = 0; j2 < n2; ++j2)
                sum = sum + y[static_cast<std::size_t>(k1 * n2 + j2)] *
                                power(static_cast<long long>(n1) * j2 * k2);
            X[static_cast<std::size_t>(k1 + n1 * k2)] = sum * scale;
        }
    return X;
}

// Builds the tables for n = 2^p, transforms x in the data array and returns
// the result.
template <class Real>
std::vector<Complex<Real>> transform(const std::vector<Complex<Real>>& x, int p)
{
    const int n = 1 << p;
    reference::bitrev(p, n);
    Ref<Real>::createExpTable(n, -1);
    std::memcpy(Ref<Real>::data(), x.data(), x.size() * sizeof x[0]);
    Ref<Real>::fft(p, n);
    return {Ref<Real>::data(), Ref<Real>::data() + n};
}

// The normwise error ||X - Xref|| / ||Xref|| of a radix-2 transform grows
// with the number of stages times the working precision's epsilon.
TYPED_TEST(Reference, MatchesAnExactDft)
{
    using Real = TypeParam;
    using E = Exact<Real>;
    const char* names[] = {"impulse", "constant", "tone", "random"};
    for (int p = 1; p <= 12; ++p) {
        for (Input kind : {Input::impulse, Input::constant, Input::tone, Input::random}) {
            const auto x = makeInput<Real>(kind, 1 << p);
            const auto X = transform(x, p);
            const auto ref = exactDft(x, p);
            double err = 0;
            double norm = 0;
            for (std::size_t k = 0; k < X.size(); ++k) {
                using T = typename E::Type;
                const double dr = E::toDouble(T{X[k].re} - ref[k].re);
                const double di = E::toDouble(T{X[k].im} - ref[k].im);
                const double rr = E::toDouble(ref[k].re);
                const double ri = E::toDouble(ref[k].im);
                err += dr * dr + di * di;
                norm += rr * rr + ri * ri;
            }
            const double relative = std::sqrt(err / norm);
            // Observed up to about 0.22 p eps on these inputs.
            const double tolerance = p * static_cast<double>(std::numeric_limits<Real>::epsilon());
            EXPECT_LE(relative, tolerance) << names[static_cast<int>(kind)] << ", n " << (1 << p);
        }
    }
}

// The spectra that are known exactly: an impulse at 0 gives 1/n in every
// bin and the constant 1 gives 1 in bin 0 (all sums of powers of two).
TYPED_TEST(Reference, ExactSpectra)
{
    using Real = TypeParam;
    for (int p : {1, 4, 10, 12}) {
        const int n = 1 << p;
        const auto impulse = transform(makeInput<Real>(Input::impulse, n), p);
        const auto constant = transform(makeInput<Real>(Input::constant, n), p);
        for (int k = 0; k < n; ++k) {
            ASSERT_EQ(impulse[static_cast<std::size_t>(k)].re, Real(1) / static_cast<Real>(n));
            ASSERT_EQ(impulse[static_cast<std::size_t>(k)].im, Real(0));
        }
        EXPECT_EQ(constant[0].re, Real(1)) << "n " << n;
        EXPECT_EQ(constant[0].im, Real(0)) << "n " << n;
    }
}

// An impulse at a self-paired index k (its reversal is k) has |X[m]| = 1/n
// in every bin: a sample scaled twice would give 1/n^2, one left unscaled 1.
TYPED_TEST(Reference, SelfPairedIndicesScaledOnce)
{
    using Real = TypeParam;
    const Real eps = std::numeric_limits<Real>::epsilon();
    for (int p : {4, 5, 10}) {
        const int n = 1 << p;
        reference::bitrev(p, n);
        std::vector<int> selfPaired;
        for (int k = 0; k < n; ++k)
            if (reference::table[k] == k)
                selfPaired.push_back(k);
        ASSERT_EQ(selfPaired.size(), std::size_t{1} << ((p + 1) / 2));
        for (int k : selfPaired) {
            std::vector<Complex<Real>> x(static_cast<std::size_t>(n), Complex<Real>{0, 0});
            x[static_cast<std::size_t>(k)] = {1, 0};
            const auto X = transform(x, p);
            Real worst = 0;
            for (const auto& v : X)
                worst =
                    std::max(worst, std::abs(std::hypot(v.re, v.im) * static_cast<Real>(n) - 1));
            EXPECT_LE(worst, static_cast<Real>(4 * p) * eps) << "impulse at " << k << ", n " << n;
        }
    }
}

// --- the butterfly's rounding rule ----------------------------------------

// The model with the fused rule gives the transform's bits exactly; the
// other rules give different bits on the same input, so the comparison can
// tell the rule.  A random input separates the product roundings; an input
// of negative zeros separates the full product with entry (1, -0) from
// passing b through (the signs of the zeros differ).
TYPED_TEST(Reference, ButterflyRoundingRule)
{
    using Real = TypeParam;
    const int p = 6;
    const int n = 1 << p;
    const auto random = makeInput<Real>(Input::random, n);
    const std::vector<Complex<Real>> negativeZeros(static_cast<std::size_t>(n),
                                                   Complex<Real>{-Real(0), -Real(0)});
    struct Case {
        const char* name;
        const std::vector<Complex<Real>>* input;
        Rule rule;
        bool same;
    };
    const Case cases[] = {
        {"random, fused", &random, Rule::fused, true},
        {"random, plain", &random, Rule::plain, false},
        {"random, fma on W.im", &random, Rule::fusedOnWim, false},
        {"negative zeros, fused", &negativeZeros, Rule::fused, true},
        {"negative zeros, entry 0 skipped", &negativeZeros, Rule::skipEntry0, false},
    };
    for (const Case& c : cases) {
        const auto X = transform(*c.input, p);
        const auto M =
            testing_support::modelTransform(c.input->data(), Ref<Real>::exps(), p, c.rule);
        const bool same = std::memcmp(X.data(), M.data(), X.size() * sizeof X[0]) == 0;
        EXPECT_EQ(same, c.same) << c.name;
    }
}

} // namespace
