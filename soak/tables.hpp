// The work of a soak: its sizes and precisions, and the input and twiddle
// tables of each, made the same to the last bit on every platform.
//
// The programs take their twiddles and test signal from the maths library,
// whose last bits differ between platforms; a soak compares every result
// with one digest fixed in the code, so its values come from arithmetic
// that rounds the same everywhere instead: the sine and cosine of 2 pi k /
// 2^bits by an octant reduction on the exact fraction and a Taylor
// polynomial in double precision, rounded once more to float for single
// precision.  Every operation is a correctly rounded IEEE 754 one (the
// build forbids contraction), so the values, and from them the transforms'
// results, are the same bits on x86-64 and ARM.
#pragma once

#include "support/logformat.hpp"
#include "support/numeric.hpp"

#include <cstdint>

namespace soak {

// One size and precision of the load: n = 2^p points, precision 0 (SP) or
// 1 (DP).
struct Task {
    int p;
    int precision;
};
inline constexpr int maxTasks = logformat::sizeCount * logformat::precisions;

// The phases of a soak: watching before the load, the load, watching after.
enum Phase : int { idle = 0, load = 1, cool = 2 };

// cos and sin of 2 pi k / 2^bits, for 0 <= k < 2^bits, bits <= 30.
void unitCircle(std::uint32_t k, int bits, double& c, double& s);

// Entry k of the twiddle table of 2^p points, e^(-2 pi i k / 2^p), and
// sample j of the input, the sweep's test tone e^(2 pi i j / 16): its
// spectrum is 1 at bin n / 16.
template <class Real> support::Complex<Real> twiddle(std::uint32_t k, int p);
template <class Real> support::Complex<Real> sample(std::uint32_t j);

// The twiddles of the largest size of each precision, made once before the
// workers start (they share them, read only); maxP 0 for a precision not
// soaked.
void makeMasters(int maxPSP, int maxPDP);

// Puts the tables and the input of the task into the blocked transform's
// arena (blocked::setupArena first): the bit-reversal table, the full and
// the block twiddle tables, the input in the source region.
void prepare(const Task& task);

} // namespace soak
