// What the numeric tests share: bitwise comparison of samples, the maths
// library's sine and cosine, test names per precision, a scalar model of
// the whole transform with a choice of butterfly rounding rules, and
// double-double arithmetic with its own sine and cosine for references
// that must be far more exact than double.
#pragma once

#include "support/numeric.hpp"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

using support::Complex;

template <class Real> bool sameBits(const Complex<Real>& a, const Complex<Real>& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The library's sincosf / sincos, called here on their own.
inline void libSinCos(float x, float& s, float& c) { ::sincosf(x, &s, &c); }
inline void libSinCos(double x, double& s, double& c) { ::sincos(x, &s, &c); }

// Typed tests over float and double are named SP and DP.
struct PrecisionNames {
    template <class T> static std::string GetName(int)
    {
        return sizeof(T) == sizeof(float) ? "SP" : "DP";
    }
};

// Rounding rules of the butterfly's product t = W b.
enum class Rule {
    fused,      // t.re = fma(b.re, W.re, -(W.im b.im)), t.im = fma(b.im, W.re, W.im b.re)
    plain,      // every product rounded, then added
    fusedOnWim, // the fused multiply-add on the W.im products instead
    skipEntry0, // the fused rule, but t = b for twiddle entry 0
};

// A scalar model of the whole transform of 2^p points outside the libraries:
// the scaled reordering (each sample times 1/n once), then the stages of
// span 1, 2 .. n/2 with twiddle w[j * n / (2 span)] and the given rule.
template <class Real>
std::vector<Complex<Real>> modelTransform(const Complex<Real>* in, const Complex<Real>* w, int p,
                                          Rule rule)
{
    const int n = 1 << p;
    const Real f = Real(1) / static_cast<Real>(n);
    std::vector<Complex<Real>> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        int r = 0;
        for (int b = 0; b < p; ++b)
            r |= ((i >> b) & 1) << (p - 1 - b);
        x[static_cast<std::size_t>(r)] = {in[i].re * f, in[i].im * f};
    }
    for (int h = 1; h < n; h *= 2) {
        for (int j = 0; j < h; ++j) {
            const Complex<Real> W = w[j * (n / (2 * h))];
            for (int g = 0; g < n; g += 2 * h) {
                Complex<Real>& a = x[static_cast<std::size_t>(g + j)];
                Complex<Real>& b = x[static_cast<std::size_t>(g + j + h)];
                Complex<Real> t{};
                switch (rule) {
                case Rule::fused:
                case Rule::skipEntry0:
                    t.re = std::fma(b.re, W.re, -(W.im * b.im));
                    t.im = std::fma(b.im, W.re, W.im * b.re);
                    if (rule == Rule::skipEntry0 && j == 0)
                        t = b;
                    break;
                case Rule::plain: {
                    const Real rr = b.re * W.re;
                    const Real ii = W.im * b.im;
                    const Real ir = b.im * W.re;
                    const Real ri = W.im * b.re;
                    t.re = rr - ii;
                    t.im = ir + ri;
                    break;
                }
                case Rule::fusedOnWim:
                    t.re = std::fma(-W.im, b.im, b.re * W.re);
                    t.im = std::fma(W.im, b.re, b.im * W.re);
                    break;
                }
                const Complex<Real> A = a;
                b = {A.re - t.re, A.im - t.im};
                a = {A.re + t.re, A.im + t.im};
            }
        }
    }
    return x;
}

// A double-double: the unevaluated sum hi + lo, |lo| at most half an ulp of
// hi, about 106 significant bits.  The error-free steps need round-to-
// nearest double arithmetic without contraction (the build's
// -ffp-contract=off) and an exact fused multiply-add.
struct DoubleDouble {
    double hi = 0;
    double lo = 0;
};

inline DoubleDouble quickTwoSum(double a, double b) // |a| >= |b|
{
    const double s = a + b;
    return {s, b - (s - a)};
}
inline DoubleDouble twoSum(double a, double b)
{
    const double s = a + b;
    const double v = s - a;
    return {s, (a - (s - v)) + (b - v)};
}
inline DoubleDouble operator+(DoubleDouble a, DoubleDouble b)
{
    DoubleDouble s = twoSum(a.hi, b.hi);
    const DoubleDouble t = twoSum(a.lo, b.lo);
    s = quickTwoSum(s.hi, s.lo + t.hi);
    return quickTwoSum(s.hi, s.lo + t.lo);
}
inline DoubleDouble operator-(DoubleDouble a) { return {-a.hi, -a.lo}; }
inline DoubleDouble operator-(DoubleDouble a, DoubleDouble b) { return a + -b; }
inline DoubleDouble operator*(DoubleDouble a, DoubleDouble b)
{
    const double p = a.hi * b.hi;
    const double e = std::fma(a.hi, b.hi, -p);
    return quickTwoSum(p, e + (a.hi * b.lo + a.lo * b.hi));
}
inline DoubleDouble operator/(DoubleDouble a, double b)
{
    const double q1 = a.hi / b;
    const DoubleDouble r = a - DoubleDouble{q1} * DoubleDouble{b};
    return quickTwoSum(q1, r.hi / b);
}

// cos and sin of the angle 2 pi m / n (n a power of two) in double-double,
// from their Taylor series on the first octant: no maths library.
inline void cosSinOfTurn(long long m, long long n, DoubleDouble& c, DoubleDouble& s)
{
    // 2 pi to 106 bits.
    constexpr DoubleDouble twoPi{0x1.921fb54442d18p+2, 0x1.1a62633145c07p-52};
    const long long d = n < 8 ? 8 : n; // the turn in d parts, a quarter d / 4
    long long r = ((m % n + n) % n) * (d / n);
    const long long quarter = d / 4;
    const long long q = r / quarter;
    r %= quarter;
    const bool complement = 2 * r > quarter; // past the octant: sin and cos swap
    if (complement)
        r = quarter - r;
    const DoubleDouble x = twoPi * DoubleDouble{static_cast<double>(r) / static_cast<double>(d)};
    const DoubleDouble x2 = x * x;
    DoubleDouble cosine{1}, sine = x, cterm{1}, sterm = x;
    for (int i = 1; i <= 14; ++i) {
        cterm = -(cterm * x2) / static_cast<double>((2 * i - 1) * (2 * i));
        sterm = -(sterm * x2) / static_cast<double>((2 * i) * (2 * i + 1));
        cosine = cosine + cterm;
        sine = sine + sterm;
    }
    if (complement)
        std::swap(cosine, sine);
    switch (q) {
    case 0:
        c = cosine, s = sine;
        break;
    case 1:
        c = -sine, s = cosine;
        break;
    case 2:
        c = -cosine, s = -sine;
        break;
    default:
        c = sine, s = -cosine;
        break;
    }
}

} // namespace testing_support
