// A benchmark program whose transform is wrong in one pass at one size: the
// frame and sweep of basebench and blockbench, with a stand-in transform that
// leaves the exact spectrum of the test tone in every pass but the second
// single-precision pass at 16K, where the tone's bin holds 0.5 instead of 1.
// The end-to-end tests run it to see the verdict on the console and in the
// log, and the exit status.
#include "harness/harness.hpp"
#include "reference/reference.hpp"
#include "support/logformat.hpp"

namespace {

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
    const bool wrong = p == 14 && ++passesAt16K == 2;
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
    "wrongbench",
};

} // namespace

int main() { return harness::frame(wrongbench, "/proc/cpuinfo", "/proc/version"); }
