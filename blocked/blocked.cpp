#include "blocked/blocked.hpp"

#include <algorithm>
#include <cmath>

#include <sys/mman.h>

namespace blocked {

using support::Complex;

alignas(arenaAlignment) SampleDP cDataDP[arenaBytes / sizeof(SampleDP)];

const int RAMunit = static_cast<int>(unitBytes);

SampleSP* cDataSP;
SampleSP* cSourceSP;
SampleDP* cSourceDP;
SampleSP* cExpSP;
SampleDP* cExpDP;
SampleSP* dExpSP;
SampleDP* dExpDP;
int* table;

float ExpReal1SP, ExpImag1SP, ExpReal2SP, ExpImag2SP;
float ExpReal3SP, ExpImag3SP, ExpReal4SP, ExpImag4SP;
double ExpReal1DP, ExpImag1DP, ExpReal2DP, ExpImag2DP;
double ExpReal3DP, ExpImag3DP, ExpReal4DP, ExpImag4DP;

namespace {

// The four twiddle slots of one precision.
template <class Real> struct Slots {
    Real* re[4];
    Real* im[4];
};

constexpr Slots<float> slotsSP{{&ExpReal1SP, &ExpReal2SP, &ExpReal3SP, &ExpReal4SP},
                               {&ExpImag1SP, &ExpImag2SP, &ExpImag3SP, &ExpImag4SP}};
constexpr Slots<double> slotsDP{{&ExpReal1DP, &ExpReal2DP, &ExpReal3DP, &ExpReal4DP},
                                {&ExpImag1DP, &ExpImag2DP, &ExpImag3DP, &ExpImag4DP}};

template <class Real> inline void fillSlot(const Slots<Real>& slots, int r, const Complex<Real>& w)
{
    *slots.re[r] = w.re;
    *slots.im[r] = w.im;
}

template <class Real>
void createExpTables(Complex<Real>* __restrict full, Complex<Real>* __restrict block, int N, int s)
{
    const Real g = (support::pi<Real>() + support::pi<Real>()) * static_cast<Real>(s);
    const Real fullStep = g / static_cast<Real>(N);
    const int M = N / 2;
    if (M <= 0)
        return;
    support::fillExponentials(full, fullStep, M);

    // From blockPoints on the block table holds the twiddles of a one-block
    // transform.  g * 2^-blockP is the same rounded angle step as
    // fullStep * (N / blockPoints), so block entry k equals full entry
    // k * N / blockPoints bit for bit.
    Real blockStep = fullStep;
    int count = M;
    if (N >= blockPoints) {
        blockStep = g * (Real(1) / Real(blockPoints));
        count = blockPoints / 2;
    }
    support::fillExponentials(block, blockStep, count);
}

// One stage of span h >= 4 over the N points from x, with twiddle table T
// (entry k = e^(-2 pi i k / N)): twiddle steps j = 0, 4, .. h - 4, each
// filling the four slots and then doing the four-butterfly group of step j
// in every 2h-group.
template <class Real>
void quadStage(Complex<Real>* __restrict x, int N, int h, const Complex<Real>* __restrict T,
               const Slots<Real>& slots)
{
    const int c = N / (2 * h);
    for (int j = 0; j < h; j += 4) {
        fillSlot(slots, 0, T[j * c]);
        fillSlot(slots, 1, T[(j + 1) * c]);
        fillSlot(slots, 2, T[(j + 2) * c]);
        fillSlot(slots, 3, T[(j + 3) * c]);
        // Locals for the group loop: a store into the data array may alias
        // a slot of the same type, which would force a reload per butterfly.
        const Real w1r = *slots.re[0], w1i = *slots.im[0];
        const Real w2r = *slots.re[1], w2i = *slots.im[1];
        const Real w3r = *slots.re[2], w3i = *slots.im[2];
        const Real w4r = *slots.re[3], w4i = *slots.im[3];
        for (int g = 0; g < N; g += 2 * h) {
            Complex<Real>* __restrict a = x + g + j;
            Complex<Real>* __restrict b = a + h;
            support::butterfly(a, b, w1r, w1i);
            support::butterfly(a + 1, b + 1, w2r, w2i);
            support::butterfly(a + 2, b + 2, w3r, w3i);
            support::butterfly(a + 3, b + 3, w4r, w4i);
        }
    }
}

// The unrolled stage loop: S stages over the N = 2^S points from x with
// twiddle table T.  Span 1 and span 2 have loops of their own; from span 4
// on every butterfly is in a four-butterfly group.
template <class Real>
void stageLoop(Complex<Real>* __restrict x, int N, int S, const Complex<Real>* __restrict T,
               const Slots<Real>& slots)
{
    if (S >= 1) {
        fillSlot(slots, 0, T[0]);
        const Real w1r = *slots.re[0], w1i = *slots.im[0];
        for (int g = 0; g < N; g += 2)
            support::butterfly(x + g, x + g + 1, w1r, w1i);
    }
    if (S >= 2) {
        fillSlot(slots, 0, T[0]);
        fillSlot(slots, 1, T[N / 4]);
        const Real w1r = *slots.re[0], w1i = *slots.im[0];
        const Real w2r = *slots.re[1], w2i = *slots.im[1];
        for (int g = 0; g < N; g += 4) {
            support::butterfly(x + g, x + g + 2, w1r, w1i);
            support::butterfly(x + g + 1, x + g + 3, w2r, w2i);
        }
    }
    int h = 4;
    for (int stage = 3; stage <= S; ++stage, h *= 2)
        quadStage(x, N, h, T, slots);
}

template <class Real>
void fftSmall(Complex<Real>* __restrict data, const Complex<Real>* __restrict source,
              const Complex<Real>* __restrict T, const Slots<Real>& slots, int p, int n)
{
    const Real s = Real(1) / static_cast<Real>(n);
    support::reorderScaled(data, source, 1, table, n, s);
    stageLoop(data, n, p, T, slots);
}

// Block number i (i = 0 .. m-1, in this order) takes every m-th source
// sample from i and fills block position b(i), i's L bits reversed; together
// the blocks' reorderings are the scaled p-bit reordering of the whole
// array.  A block runs its S stages before the next block is filled.  Then
// the stages from span B run over the whole array with the full table C.
template <class Real>
void fftBlocked(Complex<Real>* __restrict data, const Complex<Real>* __restrict source,
                const Complex<Real>* __restrict D, const Complex<Real>* __restrict C,
                const Slots<Real>& slots, int p, int n)
{
    const int S = std::min(p, blockP);
    const int B = static_cast<int>(std::pow(2.0, S));
    const int m = n / B;
    const int L = p - S;
    const Real s = Real(1) / static_cast<Real>(n);

    for (int i = 0; i < m; ++i) {
        Complex<Real>* __restrict block = data + support::reverseBits(i, L) * B;
        support::reorderScaled(block, source + i, m, table, B, s);
        stageLoop(block, B, S, D, slots);
    }
    for (int h = B; h < n; h *= 2)
        quadStage(data, n, h, C, slots);
}

// The region that starts `offset` bytes into the arena, reached in units of
// RAMunit.
char* regionAt(std::size_t offset)
{
    return reinterpret_cast<char*>(cDataDP) +
           offset / unitBytes * static_cast<std::size_t>(RAMunit);
}

} // namespace

void setupArena()
{
    cDataSP = reinterpret_cast<SampleSP*>(regionAt(dataOffset));
    cSourceSP = reinterpret_cast<SampleSP*>(regionAt(sourceOffset));
    cSourceDP = reinterpret_cast<SampleDP*>(regionAt(sourceOffset));
    cExpSP = reinterpret_cast<SampleSP*>(regionAt(fullOffset));
    cExpDP = reinterpret_cast<SampleDP*>(regionAt(fullOffset));
    dExpSP = reinterpret_cast<SampleSP*>(regionAt(blockOffset));
    dExpDP = reinterpret_cast<SampleDP*>(regionAt(blockOffset));
    table = reinterpret_cast<int*>(regionAt(tableOffset));
}

void prefaultArena()
{
    char* const arena = reinterpret_cast<char*>(cDataDP);
#if defined(MADV_HUGEPAGE)
    // Only a hint: where transparent huge pages are missing the call fails
    // and the arena stays in small pages.
    (void)madvise(arena, arenaBytes, MADV_HUGEPAGE);
#endif
    // One write per 4 KiB, the smallest page size, over the data region:
    // each writes back the byte it read, so the contents stay as they are.
    volatile char* const bytes = arena + dataOffset;
    for (std::size_t i = 0; i < dataBytes; i += 4096)
        bytes[i] = bytes[i];
}

void bitrev(int p)
{
    const int bits = std::min(p, blockP);
    const int count = 1 << bits;
    for (int i = 0; i < count; ++i)
        table[i] = support::reverseBits(i, bits);
}

void createExpTableSP(int N, int s) { createExpTables(cExpSP, dExpSP, N, s); }
void createExpTableDP(int N, int s) { createExpTables(cExpDP, dExpDP, N, s); }

void fftSP2(int p, int n) { fftSmall(cDataSP, cSourceSP, cExpSP, slotsSP, p, n); }
void fftDP2(int p, int n) { fftSmall(cDataDP, cSourceDP, cExpDP, slotsDP, p, n); }

void fftSP(int p, int n) { fftBlocked(cDataSP, cSourceSP, dExpSP, cExpSP, slotsSP, p, n); }
void fftDP(int p, int n) { fftBlocked(cDataDP, cSourceDP, dExpDP, cExpDP, slotsDP, p, n); }

} // namespace blocked
