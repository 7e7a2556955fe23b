// The real programs' descriptions, driven through the sweep: each program's
// title and sweep order, and at every size of the grid in both precisions
// the program's own tables and transform hook, in the program's order.  Up
// to 64K (blockbench's kernel change at 8K and its first sizes of several
// blocks) the result is bit for bit the reference transform's for the same
// input; above, where the same code runs on more blocks, the sweep's check
// judges it (the kernels' goldens and the programs' check lines at 1024K
// pin its bits).  blockbench's hooks (its choice of kernel per size) must
// also leave their source array as they found it.
#include "harness/harness.hpp"
#include "kit/numeric.hpp"
#include "kit/standin_maths.hpp"
#include "programs/basebench.hpp"
#include "programs/blockbench.hpp"
#include "reference/reference.hpp"
#include "support/logformat.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using support::Complex;

// The arrays a program's sweep writes its signal into and reads its result
// from, per precision.
template <class Real> struct Arrays {
    Complex<Real>* (*input)();
    Complex<Real>* (*result)();
};

struct ProgramCase {
    const char* name;
    const harness::Program* program;
    const char* title;
    harness::Order order;
    bool inPlace;
    Arrays<float> sp;
    Arrays<double> dp;
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

const ProgramCase programCases[] = {
    {"basebench",
     &programs::basebench,
     " Velk FFT 32 Bit Benchmark Version 1.0 ",
     harness::Order::sizeThenPrecision,
     true,
     {reference::ops<float>::data, reference::ops<float>::data},
     {reference::ops<double>::data, reference::ops<double>::data}},
    {"blockbench",
     &programs::blockbench,
     " Velk FFT 32 Bit Benchmark Version 3c.0 ",
     harness::Order::precisionThenSize,
     false,
     {blocked::ops<float>::source, blocked::ops<float>::data},
     {blocked::ops<double>::source, blocked::ops<double>::data}},
};

template <class Real> Arrays<Real> arraysOf(const ProgramCase& c)
{
    if constexpr (sizeof(Real) == sizeof(float))
        return c.sp;
    else
        return c.dp;
}

// Room for the largest size in double precision: the input a hook was given
// and the result it left.
constexpr std::size_t maxBytes = (std::size_t{1} << logformat::lastP) * sizeof(Complex<double>);
alignas(64) unsigned char given[maxBytes];
alignas(64) unsigned char left[maxBytes];

// The largest size whose result is compared with the reference transform's.
constexpr int comparedUpToP = 16;

const ProgramCase* current;
bool inSweep;                         // the sweep makes the signal of the passes after the first
std::vector<std::string> firstPasses; // "SP p" per size and precision, in sweep order
std::vector<std::string> faults;
int passOf[logformat::lastP + 1][logformat::precisions];

// The reference transform of `given`, in the reference arrays, with tables
// of its own.
template <class Real> void referenceOfGiven(int p, int n, std::size_t bytes)
{
    std::memcpy(reference::ops<Real>::data(), given, bytes);
    reference::bitrev(p, n);
    reference::ops<Real>::createExpTable(n, -1);
    reference::ops<Real>::fft(p, n);
}

// The first pass of a size calls the program's own hook and checks its
// result against the reference transform of the same input (up to
// comparedUpToP); the other passes of the size leave that result again, so
// their test signal goes unread and is made with the stand-in sine and
// cosine.
template <class Real> void checkedTransform(int p, int n)
{
    const ProgramCase& c = *current;
    const Arrays<Real> arrays = arraysOf<Real>(c);
    const int precision = harness::ops<Real>::precision;
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(Complex<Real>);
    const int pass = passOf[p][precision]++;
    if (pass != 0) {
        std::memcpy(arrays.result(), left, bytes);
        // After the size's last pass the signal is read again.
        testing_support::standInMaths = pass + 1 < logformat::passes;
        return;
    }
    testing_support::standInMaths = false; // the reference's tables
    std::memcpy(given, arrays.input(), bytes);
    if constexpr (sizeof(Real) == sizeof(float))
        c.program->transformSP(p, n);
    else
        c.program->transformDP(p, n);
    const std::string where = std::string(harness::ops<Real>::tag) + " p " + std::to_string(p);
    firstPasses.push_back(where);
    if (!c.inPlace && std::memcmp(arrays.input(), given, bytes) != 0)
        faults.push_back(where + ": source array written");
    std::memcpy(left, arrays.result(), bytes);
    if (p <= comparedUpToP) {
        referenceOfGiven<Real>(p, n, bytes);
        if (std::memcmp(left, reference::ops<Real>::data(), bytes) != 0)
            faults.push_back(where + ": spectrum is not the reference transform's");
        // The program's own arrays hold its result again for the sweep's check.
        std::memcpy(arrays.result(), left, bytes);
    }
    testing_support::standInMaths = inSweep;
}

class Wiring : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(Wiring, TitleAndOrder)
{
    const ProgramCase& c = GetParam();
    EXPECT_STREQ(c.program->title, c.title);
    EXPECT_TRUE(c.program->order == c.order);
}

// The whole sweep with the program's hooks: each size's transform is the
// reference's bit for bit (up to comparedUpToP), the sizes come in the
// program's order, and the verdict finds nothing.
TEST_P(Wiring, EverySizeOfTheSweepIsTheReferenceTransform)
{
    const ProgramCase& c = GetParam();
    current = &c;
    firstPasses.clear();
    faults.clear();
    std::memset(passOf, 0, sizeof passOf);
    harness::Program program = *c.program;
    program.transformSP = checkedTransform<float>;
    program.transformDP = checkedTransform<double>;
    inSweep = true;
    harness::runIt(program);
    inSweep = false;
    testing_support::standInMaths = false;

    EXPECT_EQ(faults, std::vector<std::string>{});
    std::vector<std::string> order;
    const auto size = [&order](const char* tag, int p) {
        order.push_back(std::string(tag) + " p " + std::to_string(p));
    };
    for (int p = logformat::firstP; p <= logformat::lastP; ++p) {
        size("SP", p);
        if (c.order == harness::Order::sizeThenPrecision)
            size("DP", p);
    }
    if (c.order == harness::Order::precisionThenSize)
        for (int p = logformat::firstP; p <= logformat::lastP; ++p)
            size("DP", p);
    EXPECT_EQ(firstPasses, order);
    EXPECT_EQ(harness::verdictLines, 0) << harness::verdictchars;
}

// Below the sweep's sizes the hooks still give the reference transform: the
// span-1, span-2 and first four-butterfly stages on their own.
TEST_P(Wiring, SmallSizesAreTheReferenceTransform)
{
    const ProgramCase& c = GetParam();
    current = &c;
    faults.clear();
    std::memset(passOf, 0, sizeof passOf);
    c.program->setup();
    for (int p = 0; p < logformat::firstP; ++p) {
        const int n = 1 << p;
        const float cycles = harness::signalCycles(n);
        c.program->prepareSP(p, n);
        harness::ops<float>::createRealData(n, cycles);
        checkedTransform<float>(p, n);
        c.program->prepareDP(p, n);
        harness::ops<double>::createRealData(n, cycles);
        checkedTransform<double>(p, n);
    }
    EXPECT_EQ(faults, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Programs, Wiring, ::testing::ValuesIn(programCases),
                         [](const ::testing::TestParamInfo<ProgramCase>& tested) {
                             return std::string(tested.param.name);
                         });

} // namespace
