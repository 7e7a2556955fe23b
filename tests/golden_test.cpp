// Bit-exact goldens of the transform kernels that hold on every platform.
//
// The programs' twiddle tables and test signal come from the maths library,
// whose last bits differ between platforms (x86-64 and ARM glibc disagree in
// some double-precision results).  Here every kernel is fed tables and input
// made by exact integer arithmetic instead: a 64-bit linear congruential
// generator whose top bits, read as a signed integer and scaled by a power of
// two, give values in [-1, 1) with full significands, exactly, in both
// precisions.  From there the butterflies decide every bit: add, subtract,
// multiply and fused multiply-add are correctly rounded IEEE 754 operations
// on every platform.  So the FNV-1a hash of the whole data array must equal
// its case's golden constant on x86-64 and on ARM alike, and a contraction, a
// fused multiply-add that became two roundings, a wrong flag or a compiler
// difference changes the hash on the platform where it happens.
//
// The blocked kernels do the reference's butterflies with the same twiddle
// values, so where the sizes coincide they share the reference's golden.
#include "blocked/blocked.hpp"
#include "kit/numeric.hpp"
#include "reference/reference.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ios>
#include <ostream>
#include <string>
#include <vector>

namespace {

using support::Complex;

// Knuth's MMIX generator: 64-bit integer arithmetic, the same sequence
// everywhere.
class Lcg {
public:
    explicit Lcg(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next()
    {
        state_ = state_ * 6364136223846793005u + 1442695040888963407u;
        return state_;
    }

private:
    std::uint64_t state_;
};

// A value in [-1, 1) from the top 24 (float) or 53 (double) bits: an
// integer of at most 2^23 or 2^52 in magnitude converts exactly, and the
// power-of-two scale is exact.
template <class Real> Real unitValue(Lcg& g);
template <> float unitValue<float>(Lcg& g)
{
    const std::int32_t top = static_cast<std::int32_t>(g.next() >> 40) - (std::int32_t{1} << 23);
    return static_cast<float>(top) * 0x1p-23f;
}
template <> double unitValue<double>(Lcg& g)
{
    const std::int64_t top = static_cast<std::int64_t>(g.next() >> 11) - (std::int64_t{1} << 52);
    return static_cast<double>(top) * 0x1p-52;
}

template <class Real> void fillUnit(Complex<Real>* out, int count, std::uint64_t seed)
{
    Lcg g(seed);
    for (int k = 0; k < count; ++k) {
        out[k].re = unitValue<Real>(g);
        out[k].im = unitValue<Real>(g);
    }
}

// The input of size 2^p and the n/2 entries of its twiddle table.  The
// entries are not unit vectors: the kernels only need a fixed table, and
// full significands in both parts make every rounding count.
template <class Real> void fillSignal(Complex<Real>* out, int p)
{
    fillUnit(out, 1 << p, 0x5157a1u + static_cast<std::uint64_t>(p));
}
template <class Real> void fillTwiddles(Complex<Real>* out, int p)
{
    fillUnit(out, (1 << p) / 2, 0x7e1d1eu + static_cast<std::uint64_t>(p));
}

// FNV-1a, 64 bits, over the bytes of the first n samples.
template <class Real> std::uint64_t hashOf(const Complex<Real>* data, int n)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const std::size_t size = static_cast<std::size_t>(n) * sizeof(Complex<Real>);
    std::uint64_t h = 14695981039346656037u;
    for (std::size_t i = 0; i < size; ++i) {
        h ^= bytes[i];
        h *= 1099511628211u;
    }
    return h;
}

enum class Kernel { reference, small, blocked };

// Builds the bit-reversal table with the library, writes the generated
// twiddles and input into the library's arrays, runs the kernel and hashes
// its data array.
template <class Real> std::uint64_t kernelHash(Kernel kernel, int p)
{
    using R = reference::ops<Real>;
    using L = blocked::ops<Real>;
    const int n = 1 << p;
    if (kernel == Kernel::reference) {
        reference::bitrev(p, n);
        fillTwiddles(R::exps(), p);
        fillSignal(R::data(), p);
        R::fft(p, n);
        return hashOf(R::data(), n);
    }
    blocked::setupArena();
    blocked::bitrev(p);
    fillTwiddles(L::full(), p);
    // The block table holds the twiddles of a min(n, 8192)-point transform:
    // every (n / 8192)-th full entry, as the table builder makes them.
    const int blockPoints = std::min(n, 8192);
    for (int k = 0; k < blockPoints / 2; ++k)
        L::block()[k] = L::full()[k * (n / blockPoints)];
    fillSignal(L::source(), p);
    if (kernel == Kernel::small)
        L::fft2(p, n);
    else
        L::fft(p, n);
    return hashOf(L::data(), n);
}

// One golden per precision and size, whichever kernel computes it.
constexpr std::uint64_t goldenSP10 = 0xbfe909f282edef4bu;
constexpr std::uint64_t goldenSP13 = 0x2c25388190e458dau;
constexpr std::uint64_t goldenSP14 = 0xe65e9e76a536e734u;
constexpr std::uint64_t goldenSP20 = 0xd9fdf99297a5c517u;
constexpr std::uint64_t goldenDP10 = 0x5cfb42d534bc382eu;
constexpr std::uint64_t goldenDP13 = 0xc4efde54d6ed02fau;
constexpr std::uint64_t goldenDP14 = 0xc3c0ea86f9d7b7a4u;
constexpr std::uint64_t goldenDP20 = 0x6119fe38b1130b6bu;

struct GoldenCase {
    const char* name;
    Kernel kernel;
    bool dp;
    int p;
    std::uint64_t golden;
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

const GoldenCase cases[] = {
    {"reference_SP_p10", Kernel::reference, false, 10, goldenSP10},
    {"reference_DP_p10", Kernel::reference, true, 10, goldenDP10},
    {"reference_SP_p20", Kernel::reference, false, 20, goldenSP20},
    {"reference_DP_p20", Kernel::reference, true, 20, goldenDP20},
    {"fftSP2_p10", Kernel::small, false, 10, goldenSP10},
    {"fftDP2_p10", Kernel::small, true, 10, goldenDP10},
    {"fftSP2_p13", Kernel::small, false, 13, goldenSP13},
    {"fftDP2_p13", Kernel::small, true, 13, goldenDP13},
    {"fftSP_p14", Kernel::blocked, false, 14, goldenSP14},
    {"fftDP_p14", Kernel::blocked, true, 14, goldenDP14},
    {"fftSP_p20", Kernel::blocked, false, 20, goldenSP20},
    {"fftDP_p20", Kernel::blocked, true, 20, goldenDP20},
};

class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, DataArrayHashIsTheGolden)
{
    const GoldenCase& c = GetParam();
    const std::uint64_t h =
        c.dp ? kernelHash<double>(c.kernel, c.p) : kernelHash<float>(c.kernel, c.p);
    EXPECT_EQ(h, c.golden) << std::hex << std::showbase << "hash " << h << ", golden " << c.golden;
}

INSTANTIATE_TEST_SUITE_P(Kernels, Golden, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<GoldenCase>& tested) {
                             return std::string(tested.param.name);
                         });

// The goldens pin the butterfly's rounding rule, not merely what the kernels
// happened to compute: a textbook model of the transform outside the
// libraries reproduces them with the rule's product, and misses them with a
// plain multiply-add or with the fused product taken on W.im.
using testing_support::Rule;

template <class Real> std::uint64_t modelHash(Rule rule, int p)
{
    const int n = 1 << p;
    std::vector<Complex<Real>> in(static_cast<std::size_t>(n));
    std::vector<Complex<Real>> w(static_cast<std::size_t>(n / 2));
    fillSignal(in.data(), p);
    fillTwiddles(w.data(), p);
    return hashOf(testing_support::modelTransform(in.data(), w.data(), p, rule).data(), n);
}

TEST(GoldenRule, OnlyTheButterflyRoundingRuleGivesTheGolden)
{
    EXPECT_EQ(modelHash<float>(Rule::fused, 10), goldenSP10);
    EXPECT_EQ(modelHash<double>(Rule::fused, 10), goldenDP10);
    for (const Rule other : {Rule::plain, Rule::fusedOnWim}) {
        SCOPED_TRACE(other == Rule::plain ? "plain multiply-add" : "fused on W.im");
        EXPECT_NE(modelHash<float>(other, 10), goldenSP10);
        EXPECT_NE(modelHash<double>(other, 10), goldenDP10);
    }
}

} // namespace
