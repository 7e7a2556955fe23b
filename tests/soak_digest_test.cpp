// The known results of the soak: for every size and precision of the grid,
// the reference transform fed the soak's input and twiddles gives the
// digest fixed in soak/digest.hpp, and so does the blocked transform
// through the soak's own tables and blockbench's calls.  The values come
// from arithmetic that rounds alike everywhere (soak/tables.hpp), so the
// same constants hold on x86-64 and, under qemu, on ARM.
#include "blocked/blocked.hpp"
#include "programs/soakbench.hpp"
#include "reference/reference.hpp"
#include "soak/digest.hpp"
#include "soak/tables.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ios>
#include <string>

namespace {

using support::Complex;

template <class Real> std::uint64_t referenceDigest(int p)
{
    using R = reference::ops<Real>;
    const int n = 1 << p;
    reference::bitrev(p, n);
    for (int k = 0; k < n / 2; ++k)
        R::exps()[k] = soak::twiddle<Real>(static_cast<std::uint32_t>(k), p);
    for (int j = 0; j < n; ++j)
        R::data()[j] = soak::sample<Real>(static_cast<std::uint32_t>(j));
    R::fft(p, n);
    return soak::digestOf(R::data(), static_cast<std::size_t>(n) * sizeof(Complex<Real>));
}

// The spectrum of the tone: 1 at bin n / 16, within the rounding of the
// precision elsewhere, so the soak transforms real twiddles and a real tone.
template <class Real> void expectTone(int p)
{
    const int n = 1 << p;
    const Complex<Real>* x = reference::ops<Real>::data();
    const double tolerance = sizeof(Real) == 4 ? 1e-5 : 1e-13;
    for (int k = 0; k < n; ++k) {
        const double re = x[k].re - (k == n / 16 ? 1.0 : 0.0);
        ASSERT_LT(std::hypot(re, static_cast<double>(x[k].im)), tolerance) << "bin " << k;
    }
}

struct DigestCase {
    int p;
    int precision;
};

class Digest : public ::testing::TestWithParam<DigestCase> {};

TEST_P(Digest, ReferenceAndSoakGiveTheKnownDigest)
{
    const soak::Task task{GetParam().p, GetParam().precision};
    const std::uint64_t known = soak::knownDigest(task);
    const bool sp = task.precision == 0;
    const std::uint64_t reference =
        sp ? referenceDigest<float>(task.p) : referenceDigest<double>(task.p);
    EXPECT_EQ(reference, known) << std::hex << std::showbase << "reference " << reference;
    if (sp)
        expectTone<float>(task.p);
    else
        expectTone<double>(task.p);

    blocked::setupArena();
    soak::makeMasters(sp ? task.p : 0, sp ? 0 : task.p);
    soak::prepare(task);
    (sp ? programs::soakbench.sp : programs::soakbench.dp)(task.p, 1 << task.p);
    const std::uint64_t soaked = soak::resultDigest(task);
    EXPECT_EQ(soaked, known) << std::hex << std::showbase << "soak " << soaked;
}

std::vector<DigestCase> everyCase()
{
    std::vector<DigestCase> cases;
    for (int precision = 0; precision < logformat::precisions; ++precision)
        for (int p = logformat::firstP; p <= logformat::lastP; ++p)
            cases.push_back({p, precision});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Grid, Digest, ::testing::ValuesIn(everyCase()),
                         [](const ::testing::TestParamInfo<DigestCase>& c) {
                             return std::to_string(1 << (c.param.p - 10)) + "K_" +
                                    logformat::precisionName(c.param.precision);
                         });

// The soak's sine and cosine against the library's at the angles its
// tables use, each octant and its edges: within a few units of the last
// place (the library is handed the angle rounded).
TEST(UnitCircle, AgreesWithTheLibrary)
{
    for (const int bits : {4, 10, 13, 20})
        for (std::uint32_t k = 0; k < (1u << bits); k += 1 + (1u << bits) / 4099) {
            double c = 0, s = 0;
            soak::unitCircle(k, bits, c, s);
            const double angle = 2 * support::PIDP * k / static_cast<double>(1u << bits);
            EXPECT_NEAR(c, std::cos(angle), 1.5e-15) << k << " / 2^" << bits;
            EXPECT_NEAR(s, std::sin(angle), 1.5e-15) << k << " / 2^" << bits;
        }
}

} // namespace
