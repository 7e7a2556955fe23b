// What the numeric tests share: bitwise comparison of samples, the maths
// library's sine and cosine, test names per precision, and a scalar model of
// the whole transform with a choice of butterfly rounding rules.
#pragma once

#include "support/numeric.hpp"

#include <cmath>
#include <cstring>
#include <string>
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

} // namespace testing_support
