// The blocked transform of blockbench.
//
// All working storage is one static 64 MiB arena, divided into regions: the
// data array, the source array, the full twiddle table, the block twiddle
// table and the bit-reversal table.  Sizes up to 8192 points run the unrolled
// stage loop over the whole data array (fftSP2 / fftDP2).  Larger sizes are
// transformed in 8192-point blocks, each taken through its first 13 stages
// before the next block is filled, and then through the remaining stages over
// the whole array (fftSP / fftDP).
//
// Every transform reads the source array, never writes it, and leaves the
// scaled forward transform (1/n) sum x[j] e^(-2 pi i jk/n) in the data array
// in natural order.  The results are bit for bit those of the reference
// transform: the same butterflies with the same twiddle values.
#pragma once

#include "support/numeric.hpp"

#include <cstddef>

namespace blocked {

using SampleSP = support::Complex<float>;
using SampleDP = support::Complex<double>;

// The arena: 64 MiB, seen from its start as the double-precision data array.
inline constexpr std::size_t arenaBytes = std::size_t{64} * 1024 * 1024;
inline constexpr std::size_t arenaAlignment = 4096;
extern SampleDP cDataDP[arenaBytes / sizeof(SampleDP)];

// The unit of the region offsets, in bytes.
extern const int RAMunit;

// Region pointers, set by setupArena().  A region used by both precisions has
// one pointer per precision, both holding the same address.
extern SampleSP* cDataSP;   // data region,               offset  0
extern SampleSP* cSourceSP; // source region,             offset 16 units
extern SampleDP* cSourceDP;
extern SampleSP* cExpSP; // full twiddle table,           offset 32 units
extern SampleDP* cExpDP;
extern SampleSP* dExpSP; // block twiddle table,          offset 40 units
extern SampleDP* dExpDP;
extern int* table; // bit-reversal table,                 offset 48 units

// Twiddle slots: the four twiddles of the current twiddle step.  Every
// transform of a precision fills them, so no transform is re-entrant.
extern float ExpReal1SP, ExpImag1SP, ExpReal2SP, ExpImag2SP;
extern float ExpReal3SP, ExpImag3SP, ExpReal4SP, ExpImag4SP;
extern double ExpReal1DP, ExpImag1DP, ExpReal2DP, ExpImag2DP;
extern double ExpReal3DP, ExpImag3DP, ExpReal4DP, ExpImag4DP;

// Divides the arena into its regions.  Call once before anything else.
void setupArena();

// Hints transparent huge pages for the arena where the system has them and
// backs the data region with memory now.  The data region is the one region
// that a transform writes before anything untimed has (it grows with the
// size), so without this the kernel's page-fault handling of its new pages
// would fall inside the first timed pass of every size.  Every byte keeps
// its value.
void prefaultArena();

// table[i] = the low min(p, 13) bits of i reversed, for i < 2^min(p, 13).
void bitrev(int p);

// Twiddle tables of N points and sign s: the full table (floor(N/2) entries,
// step ((pi + pi) * s) / N) and the block table (for N >= 8192 the 4096
// twiddles of an 8192-point transform, else the full table again).  N < 2
// writes nothing.
void createExpTableSP(int N, int s);
void createExpTableDP(int N, int s);

// Small-size transform, n = 2^p with p <= 13: scaled reordering from the
// source into the data array, then the unrolled stage loop.  Needs bitrev(p)
// and the twiddle tables for n.
void fftSP2(int p, int n);
void fftDP2(int p, int n);

// Blocked transform, n = 2^p with p <= 20: 8192-point blocks through their
// first 13 stages one at a time, then the stages from span 8192 over the
// whole array.  Needs bitrev(p) and the twiddle tables for n.
void fftSP(int p, int n);
void fftDP(int p, int n);

// The regions and calls of one precision under one name, for code written
// once for both (ops<float>, ops<double>).
template <class Real> struct ops;
template <> struct ops<float> {
    static SampleSP* data() { return cDataSP; }
    static SampleSP* source() { return cSourceSP; }
    static SampleSP* full() { return cExpSP; }
    static SampleSP* block() { return dExpSP; }
    static void createExpTable(int N, int s) { createExpTableSP(N, s); }
    static void fft2(int p, int n) { fftSP2(p, n); }
    static void fft(int p, int n) { fftSP(p, n); }
};
template <> struct ops<double> {
    static SampleDP* data() { return cDataDP; }
    static SampleDP* source() { return cSourceDP; }
    static SampleDP* full() { return cExpDP; }
    static SampleDP* block() { return dExpDP; }
    static void createExpTable(int N, int s) { createExpTableDP(N, s); }
    static void fft2(int p, int n) { fftDP2(p, n); }
    static void fft(int p, int n) { fftDP(p, n); }
};

} // namespace blocked
