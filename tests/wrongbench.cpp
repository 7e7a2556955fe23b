// A benchmark program whose transform is wrong in one pass at one size: the
// frame and sweep of basebench and blockbench, with a stand-in transform that
// leaves the exact spectrum of the test tone in every pass but the second
// single-precision pass at 16K, where the tone's bin holds 0.5 instead of 1.
// The end-to-end tests run it to see the verdict on the console and in the
// log, and the exit status.
//
// Built with FFTBENCH_STANDIN_EXACT it is standinbench, exact in every pass:
// the hostile-environment cases run it to exercise the frame and the log.
#include "harness/harness.hpp"
#include "reference/reference.hpp"
#include "support/clockchain.hpp"
#include "support/logformat.hpp"

// The stand-in transform never reads the test signal: the sweep's sine and
// cosine are stand-ins too, which cost a store.  Everything else the sweep
// does (the signal's loop, the check of every pass, the report) is the
// frame's own code.
#define FFTBENCH_STANDIN_MATHS_DEFAULT true
#include "kit/standin_maths.hpp"

namespace {

#ifdef FFTBENCH_STANDIN_EXACT
constexpr const char* name = "standinbench";
constexpr bool wrongAt16K = false;
#else
constexpr const char* name = "wrongbench";
constexpr bool wrongAt16K = true;
#endif

void setup()
{
    harness::bindArrays({reference::cDataSP, reference::cDataSP},
                        {reference::cDataDP, reference::cDataDP});
}

void prepare(int, int) {}

int passesAt16K;

template <class Real> void exactSpectrum(support::Complex<Real>* x, int n, Real tone)
{
    for (int k = 0; k < n; ++k)
        x[k] = {0, 0};
    x[n / 16] = {tone, 0};
}

void transformSP(int p, int n)
{
    const bool wrong = wrongAt16K && p == 14 && ++passesAt16K == 2;
    exactSpectrum(reference::cDataSP, n, wrong ? 0.5f : 1.0f);
}

void transformDP(int, int n) { exactSpectrum(reference::cDataDP, n, 1.0); }

constexpr harness::Program wrongbench{
    logformat::basebenchTitle,
    harness::Order::sizeThenPrecision,
    setup,
    prepare,
    prepare,
    transformSP,
    transformDP,
    name,
};

} // namespace

// The stand-in measures no clock, as a build without the chain: the fake
// boards that the end-to-end tests bind over /sys claim clocks that this
// machine's processor does not run at.
int main()
{
    support::measureChain = nullptr;
    return harness::frame(wrongbench, "/proc/cpuinfo", "/proc/version");
}
