// basebench: the textbook in-place radix-2 transform, timed by the shared
// harness at 1K to 1024K points in single and double precision.
#include "harness/harness.hpp"
#include "reference/reference.hpp"
#include "support/logformat.hpp"

namespace {

void setup()
{
    // The reference transform works in place: the test signal goes into the
    // data arrays, and the result is read from them.
    harness::bindArrays({reference::cDataSP, reference::cDataSP},
                        {reference::cDataDP, reference::cDataDP});
}

// One bit-reversal table per size serves both precisions.
void prepareSP(int p, int n)
{
    reference::bitrev(p, n);
    reference::createExpTableSP(n, -1);
}

void prepareDP(int, int n) { reference::createExpTableDP(n, -1); }

constexpr harness::Program basebench{
    logformat::basebenchTitle,
    harness::Order::sizeThenPrecision,
    setup,
    prepareSP,
    prepareDP,
    reference::fftSP,
    reference::fftDP,
    "basebench",
};

} // namespace

int main() { return harness::frame(basebench, "/proc/cpuinfo", "/proc/version"); }
