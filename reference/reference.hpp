// The reference transform of basebench: a scaled bit-reversal permutation in
// place, then the textbook radix-2 stage loop, one butterfly at a time.
#pragma once

#include "support/numeric.hpp"

namespace reference {

using SampleSP = support::Complex<float>;
using SampleDP = support::Complex<double>;

// Static, zero-filled storage at the capacity of the largest size, 2^20
// points: the bit-reversal table (shared by both precisions), the twiddle
// tables and the data arrays.
inline constexpr int maxPoints = 1 << 20;
extern int table[maxPoints];
extern SampleSP cExpSP[maxPoints / 2];
extern SampleDP cExpDP[maxPoints / 2];
extern SampleSP cDataSP[maxPoints];
extern SampleDP cDataDP[maxPoints];

// table[i] = the low p bits of i reversed, for i = 0 .. n-1.
void bitrev(int p, int n);
// Twiddle table of N points and sign s: floor(N/2) entries, entry k =
// (cos, sin) of step * k with step = ((pi + pi) * s) / N formed once.
void createExpTableSP(int N, int s);
void createExpTableDP(int N, int s);
// Scaled transform of cDataSP / cDataDP[0 .. n-1] in place, n = 2^p, with
// the tables built for n.
void fftSP(int p, int n);
void fftDP(int p, int n);

} // namespace reference
