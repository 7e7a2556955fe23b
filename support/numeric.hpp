// Numeric building blocks shared by every transform of both benchmarks: the
// complex sample, pi, the sine-and-cosine call, the radix-2 butterfly with its
// rounding rule, the twiddle-table fill and the bit reversal of an index.
//
// Everything here is written once for float and double.  The file is compiled
// with -ffp-contract=off: the only fused multiply-adds are the std::fma calls
// written below, and every other operation rounds once to its working
// precision.
#pragma once

#include <cmath>

namespace support {

// One complex sample: real part, then imaginary part, adjacent in memory, so
// an array of samples can be read as pairs of reals.
template <class Real> struct Complex {
    Real re;
    Real im;
};

static_assert(sizeof(Complex<float>) == 8, "a single-precision sample is two floats");
static_assert(sizeof(Complex<double>) == 16, "a double-precision sample is two doubles");

// pi in each working precision: the only source of pi in the system.
inline constexpr float PISP = 3.14159265358979323846f;
inline constexpr double PIDP = 3.14159265358979323846;

template <class Real> constexpr Real pi();
template <> constexpr float pi<float>() { return PISP; }
template <> constexpr double pi<double>() { return PIDP; }

// Sine and cosine of one angle from one library call, in the working
// precision (sincosf for float, sincos for double).
inline void sinCos(float x, float& s, float& c) { ::sincosf(x, &s, &c); }
inline void sinCos(double x, double& s, double& c) { ::sincos(x, &s, &c); }

// Radix-2 decimation-in-time butterfly on a (lower index) and b (higher
// index) with twiddle (wr, wi):
//   t.re = fma(b.re, wr, -(wi * b.im)),  t.im = fma(b.im, wr, wi * b.re)
//   b = a - t,  a = a + t
// The products with wi are rounded on their own first; the products with wr
// are exact inside the fused multiply-add.  The full complex product is done
// for every twiddle, also for entry 0 = (1, -0).
template <class Real>
inline void butterfly(Complex<Real>* __restrict a, Complex<Real>* __restrict b, Real wr, Real wi)
{
    const Real bre = b->re;
    const Real bim = b->im;
    const Real q1 = -(wi * bim);
    const Real q2 = wi * bre;
    const Real tre = std::fma(bre, wr, q1);
    const Real tim = std::fma(bim, wr, q2);
    const Real are = a->re;
    const Real aim = a->im;
    b->re = are - tre;
    b->im = aim - tim;
    a->re = are + tre;
    a->im = aim + tim;
}

// Writes count twiddles: entry k = (cos(step * k), sin(step * k)), each angle
// one rounded product of the step and k converted to the working precision.
template <class Real>
inline void fillExponentials(Complex<Real>* __restrict out, Real step, int count)
{
    for (int k = 0; k < count; ++k) {
        const Real theta = step * static_cast<Real>(k);
        Real s;
        Real c;
        sinCos(theta, s, c);
        out[k].re = c;
        out[k].im = s;
    }
}

// Scaled reordering of `count` points: x[k] = s * src[stride * order[k]],
// real and imaginary part each multiplied by s once, where order is the bit
// reversal over log2(count) bits (its own inverse).  A pair is written when
// the loop stands at its lower index; a self-paired index gets the same
// once-scaled sample twice.  Both samples of a pair are read before either
// is written, so src may be x itself (stride 1): the reordering in place.
template <class Real>
inline void reorderScaled(Complex<Real>* x, const Complex<Real>* src, int stride,
                          const int* __restrict order, int count, Real s)
{
    // Unrolled by 8 so that each copy of the t < j test is a branch of its
    // own: in one residue class modulo 8 the top bits of t are fixed, so the
    // outcome comes in long runs, where over all indices it looks random to
    // the branch predictor.  The order of the work is unchanged.
#pragma GCC unroll 8
    for (int j = 0; j < count; ++j) {
        const int t = order[j];
        if (t < j)
            continue;
        const Complex<Real> u = src[stride * t];
        const Complex<Real> v = src[stride * j];
        x[j].re = u.re * s;
        x[j].im = u.im * s;
        x[t].re = v.re * s;
        x[t].im = v.im * s;
    }
}

// The low `bits` bits of i in reverse order.
inline int reverseBits(int i, int bits)
{
    int r = 0;
    int v = i;
    for (int b = 0; b < bits; ++b) {
        r = 2 * r + (v % 2);
        v >>= 1;
    }
    return r;
}

} // namespace support
