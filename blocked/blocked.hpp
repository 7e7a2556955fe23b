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

#include "support/logformat.hpp"
#include "support/numeric.hpp"

#include <cstddef>

namespace blocked {

using SampleSP = support::Complex<float>;
using SampleDP = support::Complex<double>;

// Blocks of 2^blockP = 8192 points.  Sizes up to blockPoints are one block
// (the small-size transform); larger ones are transformed block by block,
// each block through its first blockP stages.
inline constexpr int blockP = 13;
inline constexpr int blockPoints = 1 << blockP;

// The arena: 64 MiB, seen from its start as the double-precision data array.
inline constexpr std::size_t arenaBytes = std::size_t{64} * 1024 * 1024;
inline constexpr std::size_t arenaAlignment = 4096;
extern SampleDP cDataDP[arenaBytes / sizeof(SampleDP)];

// The unit of the region offsets, in bytes.
inline constexpr std::size_t unitBytes = std::size_t{1} << 20;
extern const int RAMunit; // unitBytes, read by setupArena()

// The regions, in this order from the start of the arena, each as large as
// its table at the grid's largest size, 2^logformat::lastP points, in double
// precision.  Data and source hold a whole array; the full twiddle table
// half of one; the block twiddle table gets as much room as the full table,
// though it holds at most blockPoints / 2 twiddles; the bit-reversal table
// (blockPoints entries) has the rest of the arena.
inline constexpr std::size_t largestPoints = std::size_t{1} << logformat::lastP;
inline constexpr std::size_t dataBytes = largestPoints * sizeof(SampleDP);
inline constexpr std::size_t fullBytes = largestPoints / 2 * sizeof(SampleDP);
inline constexpr std::size_t blockBytes = fullBytes;
inline constexpr std::size_t dataOffset = 0;
inline constexpr std::size_t sourceOffset = dataOffset + dataBytes;
inline constexpr std::size_t fullOffset = sourceOffset + dataBytes;
inline constexpr std::size_t blockOffset = fullOffset + fullBytes;
inline constexpr std::size_t tableOffset = blockOffset + blockBytes;
inline constexpr std::size_t tableBytes = arenaBytes - tableOffset;

static_assert(tableOffset < arenaBytes && blockPoints * sizeof(int) <= tableBytes,
              "the arena holds every region at the largest size");
static_assert(blockPoints / 2 * sizeof(SampleDP) <= blockBytes,
              "the block twiddle table fits its region");
static_assert(sourceOffset % unitBytes == 0 && fullOffset % unitBytes == 0 &&
                  blockOffset % unitBytes == 0 && tableOffset % unitBytes == 0,
              "regions start on whole units");
static_assert(logformat::lastP != 20 ||
                  (sourceOffset == 16 * unitBytes && fullOffset == 32 * unitBytes &&
                   blockOffset == 40 * unitBytes && tableOffset == 48 * unitBytes),
              "up to 1024K points the regions start at 0, 16, 32, 40 and 48 MiB");

// Region pointers, set by setupArena().  A region used by both precisions has
// one pointer per precision, both holding the same address.
extern SampleSP* cDataSP;   // data region,           dataOffset
extern SampleSP* cSourceSP; // source region,         sourceOffset
extern SampleDP* cSourceDP;
extern SampleSP* cExpSP; // full twiddle table,       fullOffset
extern SampleDP* cExpDP;
extern SampleSP* dExpSP; // block twiddle table,      blockOffset
extern SampleDP* dExpDP;
extern int* table; // bit-reversal table,             tableOffset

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

// table[i] = the low min(p, blockP) bits of i reversed, for i < 2^min(p, blockP).
void bitrev(int p);

// Twiddle tables of N points and sign s: the full table (floor(N/2) entries,
// step ((pi + pi) * s) / N) and the block table (for N >= blockPoints the
// blockPoints / 2 twiddles of a one-block transform, else the full table
// again).  N < 2
// writes nothing.
void createExpTableSP(int N, int s);
void createExpTableDP(int N, int s);

// Small-size transform, n = 2^p with p <= blockP: scaled reordering from the
// source into the data array, then the unrolled stage loop.  Needs bitrev(p)
// and the twiddle tables for n.
void fftSP2(int p, int n);
void fftDP2(int p, int n);

// Blocked transform, n = 2^p with p <= logformat::lastP: blocks through
// their first blockP stages one at a time, then the stages from span
// blockPoints over the whole array.  Needs bitrev(p) and the twiddle tables for n.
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
