#include "reference/reference.hpp"

namespace reference {

using support::Complex;

alignas(64) int table[maxPoints];
alignas(64) SampleSP cExpSP[maxPoints / 2];
alignas(64) SampleDP cExpDP[maxPoints / 2];
alignas(64) SampleSP cDataSP[maxPoints];
alignas(64) SampleDP cDataDP[maxPoints];

namespace {

template <class Real> void createExpTable(Complex<Real>* __restrict out, int N, int s)
{
    const Real twoPi = support::pi<Real>() + support::pi<Real>();
    const Real step = (twoPi * static_cast<Real>(s)) / static_cast<Real>(N);
    support::fillExponentials(out, step, N / 2);
}

template <class Real>
void fft(Complex<Real>* __restrict x, const Complex<Real>* __restrict w,
         const int* __restrict order, int p, int n)
{
    // Scaled reordering: every sample is multiplied by 1/n once on its way
    // to its bit-reversed position.  A pair is exchanged when the loop
    // stands at its lower index; a self-paired index is written twice with
    // the same once-scaled value.
    const Real f = Real(1) / static_cast<Real>(n);
    support::reorderScaled(x, x, 1, order, n, f);

    // Stages of span h = 1, 2, 4 .. n/2: each twiddle is loaded once and
    // applied across the whole array in steps of 2h before the next one.
    int h = 1;
    for (int stage = 1; stage <= p; ++stage, h *= 2) {
        const int d = n / (2 * h);
        for (int j = 0; j < h; ++j) {
            const Real wr = w[j * d].re;
            const Real wi = w[j * d].im;
            for (int a = j; a < n; a += 2 * h)
                support::butterfly(x + a, x + a + h, wr, wi);
        }
    }
}

} // namespace

void bitrev(int p, int n)
{
    for (int i = 0; i < n; ++i)
        table[i] = support::reverseBits(i, p);
}

void createExpTableSP(int N, int s) { createExpTable(cExpSP, N, s); }
void createExpTableDP(int N, int s) { createExpTable(cExpDP, N, s); }

void fftSP(int p, int n) { fft(cDataSP, cExpSP, table, p, n); }
void fftDP(int p, int n) { fft(cDataDP, cExpDP, table, p, n); }

} // namespace reference
