// basebench: the textbook in-place radix-2 transform, timed by the shared
// harness at every size of the grid (support/logformat.hpp), per size single
// then double precision.
#pragma once

#include "harness/harness.hpp"
#include "reference/reference.hpp"
#include "support/logformat.hpp"

namespace programs {

namespace basebenchHooks {

inline void setup()
{
    // The reference transform works in place: the test signal goes into the
    // data arrays, and the result is read from them.
    harness::bindArrays({reference::cDataSP, reference::cDataSP},
                        {reference::cDataDP, reference::cDataDP});
}

// One bit-reversal table per size serves both precisions: the sweep's order
// (single precision first at every size) builds it before either is used.
inline void prepareSP(int p, int n)
{
    reference::bitrev(p, n);
    reference::createExpTableSP(n, -1);
}

inline void prepareDP(int, int n) { reference::createExpTableDP(n, -1); }

} // namespace basebenchHooks

inline constexpr harness::Program basebench{
    .title = logformat::basebenchTitle,
    .order = harness::Order::sizeThenPrecision,
    .setup = basebenchHooks::setup,
    .prepareSP = basebenchHooks::prepareSP,
    .prepareDP = basebenchHooks::prepareDP,
    .transformSP = reference::fftSP,
    .transformDP = reference::fftDP,
    .name = "basebench",
};

} // namespace programs
