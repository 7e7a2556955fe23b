// The reference transform of basebench: a scaled bit-reversal permutation in
// place, then the textbook radix-2 stage loop, one butterfly at a time.
#pragma once

#include "support/logformat.hpp"
#include "support/numeric.hpp"

namespace reference {

using SampleSP = support::Complex<float>;
using SampleDP = support::Complex<double>;

// Static, zero-filled storage at the capacity of the grid's largest size,
// 2^lastP points: the bit-reversal table (shared by both precisions), the
// twiddle tables and the data arrays.
inline constexpr int maxPoints = 1 << logformat::lastP;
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

// The arrays and calls of one precision under one name, for code written
// once for both (ops<float>, ops<double>).
template <class Real> struct ops;
template <> struct ops<float> {
    static SampleSP* data() { return cDataSP; }
    static SampleSP* exps() { return cExpSP; }
    static void createExpTable(int N, int s) { createExpTableSP(N, s); }
    static void fft(int p, int n) { fftSP(p, n); }
};
template <> struct ops<double> {
    static SampleDP* data() { return cDataDP; }
    static SampleDP* exps() { return cExpDP; }
    static void createExpTable(int N, int s) { createExpTableDP(N, s); }
    static void fft(int p, int n) { fftDP(p, n); }
};

} // namespace reference
