// blockbench: the blocked transform in its static arena, timed by the shared
// harness at every size of the grid (support/logformat.hpp), all
// single-precision sizes first, then all double-precision sizes.
#pragma once

#include "blocked/blocked.hpp"
#include "harness/harness.hpp"
#include "support/logformat.hpp"

namespace programs {

namespace blockbenchHooks {

inline void setup()
{
    // The transforms read the source arrays and leave their results in the
    // data arrays: the test signal goes into the former, the check reads the
    // latter.  Before the first pass the data region is backed with memory
    // (huge pages asked for), so that first-touch page faults stay out of
    // the timed passes.
    blocked::setupArena();
    blocked::prefaultArena();
    harness::bindArrays({blocked::cSourceSP, blocked::cDataSP},
                        {blocked::cSourceDP, blocked::cDataDP});
}

// The tables are rebuilt for every size in each precision's loop.
inline void prepareSP(int p, int n)
{
    blocked::bitrev(p);
    blocked::createExpTableSP(n, -1);
}

inline void prepareDP(int p, int n)
{
    blocked::bitrev(p);
    blocked::createExpTableDP(n, -1);
}

// Up to blocked::blockPoints (8192) points the whole size is one block.  The
// choice of kernel is part of the timed call.
inline void transformSP(int p, int n)
{
    if (p <= blocked::blockP)
        blocked::fftSP2(p, n);
    else
        blocked::fftSP(p, n);
}

inline void transformDP(int p, int n)
{
    if (p <= blocked::blockP)
        blocked::fftDP2(p, n);
    else
        blocked::fftDP(p, n);
}

} // namespace blockbenchHooks

inline constexpr harness::Program blockbench{
    .title = logformat::blockbenchTitle,
    .order = harness::Order::precisionThenSize,
    .setup = blockbenchHooks::setup,
    .prepareSP = blockbenchHooks::prepareSP,
    .prepareDP = blockbenchHooks::prepareDP,
    .transformSP = blockbenchHooks::transformSP,
    .transformDP = blockbenchHooks::transformDP,
    .name = "blockbench",
};

} // namespace programs
