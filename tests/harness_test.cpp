// The harness: the test signal, the accuracy check, the report text and the
// order of the sweep, driven with the test's own arrays and a stand-in
// transform.
#include "harness/harness.hpp"
#include "kit/numeric.hpp"
#include "kit/report.hpp"
#include "kit/standin_maths.hpp"
#include "support/logformat.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

using harness::SampleDP;
using harness::SampleSP;
using support::Complex;
using testing_support::libSinCos;
using testing_support::sameBits;

constexpr int maxN = 1 << logformat::lastP;

// Input and result arrays of their own, so that the tests can tell which
// one the harness writes and which one it reads.
template <class Real> Complex<Real> inArray[maxN + 1];
template <class Real> Complex<Real> outArray[maxN];

void bindTestArrays()
{
    harness::bindArrays({inArray<float>, outArray<float>}, {inArray<double>, outArray<double>});
}

template <class Real> class Harness : public ::testing::Test {
protected:
    void SetUp() override { bindTestArrays(); }
};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(Harness, Precisions, testing_support::PrecisionNames);

// --- test signal ----------------------------------------------------------

// Every sample bit for bit (cos, sin) of step * j with step = ((2 pi) *
// cycles) / n formed once; nothing written past sample n - 1.  With cycles
// = n / 16 the step is exactly pi / 8.
TYPED_TEST(Harness, TestSignal)
{
    using Real = TypeParam;
    struct Case {
        int n;
        float cycles;
    };
    const Case cases[] = {{16, 1.0f},   {1024, 64.0f}, {1 << 20, 65536.0f},
                          {1024, 2.5f}, {1000, 3.7f},  {1 << 13, 512.0f}};
    Complex<Real>* x = inArray<Real>;
    const Complex<Real> guard{Real(-3), Real(-3)};
    for (const Case& c : cases) {
        SCOPED_TRACE("n " + std::to_string(c.n) + ", cycles " + std::to_string(c.cycles));
        x[c.n] = guard;
        harness::ops<Real>::createRealData(c.n, c.cycles);
        const Real step = ((Real(2) * support::pi<Real>()) * static_cast<Real>(c.cycles)) /
                          static_cast<Real>(c.n);
        if (harness::signalCycles(c.n) == c.cycles) {
            EXPECT_EQ(step, support::pi<Real>() / Real(8));
        }
        int wrong = 0;
        for (int j = 0; j < c.n && wrong < 5; ++j) {
            Complex<Real> expected;
            libSinCos(step * static_cast<Real>(j), expected.im, expected.re);
            if (!sameBits(x[j], expected)) {
                ADD_FAILURE() << "sample " << j << " = (" << x[j].re << ", " << x[j].im << ")";
                ++wrong;
            }
        }
        EXPECT_TRUE(sameBits(x[c.n], guard));
    }
}

// --- accuracy check -------------------------------------------------------

struct Bin {
    int k;
    double re, im;
};

struct NoiseCase {
    const char* name;
    std::vector<Bin> bins; // on a zero spectrum of n = 1024; the signal bin is 64
    const char* numbers;   // the line after " SP " / " DP "
};

const double nan = std::numeric_limits<double>::quiet_NaN();

const NoiseCase noiseCases[] = {
    {"exact spectrum", {{64, 1, 0}}, "  1.000000e+00  0.000000e+00  0.000000e+00"},
    {"bin 0 is not examined",
     {{0, 3, 4}, {64, 1, 0}},
     "  1.000000e+00  0.000000e+00  0.000000e+00"},
    // A transform of the opposite sign: the unit value in bin 15n/16; the
    // average is over the n - 2 bins examined.
    {"opposite sign", {{960, 1, 0}}, "  0.000000e+00  1.000000e+00  9.784736e-04"},
    {"zero signal bin", {{64, 0, 0}, {100, 0, 0.5}}, "  0.000000e+00  2.500000e-01  2.446184e-04"},
    {"both parts summed",
     {{64, 0.6, -0.8}, {1, -0.5, 0.5}, {1023, 0.25, 0}},
     "  1.000000e+00  5.000000e-01  5.503914e-04"},
    // NaN > maximum is false: the maximum passes over the NaN; the sum and
    // with it the average do not.
    {"NaN off the signal bin",
     {{2, nan, 0}, {5, 0.5, 0.5}, {64, 1, 0}, {900, 0, nan}},
     "  1.000000e+00  5.000000e-01         nan"},
};

TYPED_TEST(Harness, CheckNoiseLines)
{
    using Real = TypeParam;
    const int n = 1024;
    Complex<Real>* X = outArray<Real>;
    for (const NoiseCase& c : noiseCases) {
        for (int k = 0; k < n; ++k)
            X[k] = {0, 0};
        for (const Bin& b : c.bins)
            X[b.k] = {static_cast<Real>(b.re), static_cast<Real>(b.im)};
        const int length = harness::ops<Real>::checkNoise(n);
        const std::string expected = std::string(" ") + harness::ops<Real>::tag + " " + c.numbers;
        EXPECT_EQ(harness::ops<Real>::checkLine(), expected) << c.name;
        EXPECT_EQ(length, static_cast<int>(expected.size())) << c.name;
    }
}

// The square is fma(re, re, im * im): on these values a separately rounded
// re * re, or the fused multiply-add on im * im, prints a different last
// digit.
TEST(CheckNoise, SquareIsOneFusedMultiplyAdd)
{
    bindTestArrays();
    const int n = 1024;
    for (int k = 0; k < n; ++k) {
        outArray<float>[k] = {0, 0};
        outArray<double>[k] = {0, 0};
    }
    outArray<float>[64] = {0x1.00004ep-1f, 0x1.66664cp-1f};
    outArray<double>[64] = {0x1.66666ec9e21dap-1, 0x1p-1};
    harness::ops<float>::checkNoise(n);
    harness::ops<double>::checkNoise(n);
    EXPECT_STREQ(harness::checkSP, " SP   7.400013e-01  0.000000e+00  0.000000e+00");
    EXPECT_STREQ(harness::checkDP, " DP   7.400003e-01  0.000000e+00  0.000000e+00");
}

// --- report ---------------------------------------------------------------

void setChecks(const char* sp, const char* dp, const char* date)
{
    std::snprintf(harness::checkSP, sizeof harness::checkSP, "%s", sp);
    std::snprintf(harness::checkDP, sizeof harness::checkDP, "%s", dp);
    std::snprintf(support::timeday, sizeof support::timeday, "%s", date);
}

// The report's size column, row by row.
constexpr auto sizeColumn = [] {
    struct {
        int k[logformat::sizeCount];
    } column{};
    for (int r = 0; r < logformat::sizeCount; ++r)
        column.k[r] = logformat::sizeK(r);
    return column;
}();
constexpr const auto& sizeK = sizeColumn.k;

TEST(Report, GoldenText)
{
    const double ms[logformat::sizeCount][logformat::columns] = {
        {0.0, 0.0004, 0.0006, 1.0, 2.5, 3.25},
        {10.125, 20.25, 30.375, 40.5, 50.625, 60.75},
        {222.222, 223.222, 224.222, 225.222, 226.222, 227.222},
        {333.333, 334.333, 335.333, 336.333, 337.333, 338.333},
        {444.444, 445.444, 446.444, 447.444, 448.444, 449.444},
        {555.555, 556.555, 557.555, 558.555, 559.555, 560.555},
        {666.666, 667.666, 668.666, 669.666, 670.666, 671.666},
        {777.777, 778.777, 779.777, 780.777, 781.777, 782.777},
        {888.888, 889.888, 890.888, 891.888, 892.888, 893.888},
        {999.999, 1000.999, 1001.999, 1002.999, 1003.999, 1004.999},
        {999999.999, 123456.789, 100000.0, 0.001, 7.0, 99999.9999},
    };
    setChecks(" SP   1.000000e+00  1.192093e-07  3.576279e-08",
              " DP   1.000000e+00  4.440892e-16  1.110223e-16", "Mon Jan  2 03:04:05 2006\n");
    harness::formatReport(sizeK, ms);

    const char* golden = "  Size                     milliseconds\n"
                         "    K     Single Precision              Double Precision\n"
                         "    1     0.000     0.000     0.001     1.000     2.500     3.250\n"
                         "    2    10.125    20.250    30.375    40.500    50.625    60.750\n"
                         "    4   222.222   223.222   224.222   225.222   226.222   227.222\n"
                         "    8   333.333   334.333   335.333   336.333   337.333   338.333\n"
                         "   16   444.444   445.444   446.444   447.444   448.444   449.444\n"
                         "   32   555.555   556.555   557.555   558.555   559.555   560.555\n"
                         "   64   666.666   667.666   668.666   669.666   670.666   671.666\n"
                         "  128   777.777   778.777   779.777   780.777   781.777   782.777\n"
                         "  256   888.888   889.888   890.888   891.888   892.888   893.888\n"
                         "  512   999.999  1000.999  1001.999  1002.999  1003.999  1004.999\n"
                         " 1024999999.999123456.789100000.000     0.001     7.000100000.000\n"
                         "\n"
                         "        1024 Square Check Maximum Noise Average Noise\n"
                         "        SP   1.000000e+00  1.192093e-07  3.576279e-08\n"
                         "        DP   1.000000e+00  4.440892e-16  1.110223e-16\n"
                         "\n"
                         "               End at Mon Jan  2 03:04:05 2006\n";
    EXPECT_EQ(std::string(harness::resultchars), golden);
}

// The report that formatReport must give, whole: the layout spelled out,
// row by row.
std::string wholeReport(const int (&k)[logformat::sizeCount], const double (&ms)[logformat::sizeCount][logformat::columns])
{
    std::string whole = "  Size                     milliseconds\n"
                        "    K     Single Precision              Double Precision\n";
    for (int r = 0; r < logformat::sizeCount; ++r) {
        char row[8192];
        std::snprintf(row, sizeof row, "%5d%10.3f%10.3f%10.3f%10.3f%10.3f%10.3f\n", k[r], ms[r][0],
                      ms[r][1], ms[r][2], ms[r][3], ms[r][4], ms[r][5]);
        whole += row;
    }
    return whole + "\n        1024 Square Check Maximum Noise Average Noise\n       " +
           harness::checkSP + "\n       " + harness::checkDP + "\n\n               End at " +
           support::timeday;
}

// The widest text that the format can print (the most negative sizes, the
// largest negative times, check lines and date filling their buffers) fills
// resultchars to its last byte, and is whole.
TEST(Report, WidestTextIsWhole)
{
    int k[logformat::sizeCount];
    double ms[logformat::sizeCount][logformat::columns];
    for (int r = 0; r < logformat::sizeCount; ++r) {
        k[r] = std::numeric_limits<int>::min();
        for (double& t : ms[r])
            t = -std::numeric_limits<double>::max();
    }
    const std::string check(sizeof harness::checkSP - 1, '9');
    const std::string date = std::string(sizeof support::timeday - 2, '7') + "\n";
    setChecks(check.c_str(), check.c_str(), date.c_str());
    harness::formatReport(k, ms);

    EXPECT_EQ(std::string(harness::resultchars), wholeReport(k, ms));
    EXPECT_EQ(std::strlen(harness::resultchars), sizeof harness::resultchars - 1);
}

// --- sweep order ----------------------------------------------------------

// A stand-in program whose hooks record their calls.  Its transforms check
// the signal in the input array (then spoil it, so that the next pass sees
// a fresh signal only if it was written again) and leave the exact spectrum
// in the result array, so that every check line is exact.
std::vector<std::string> calls;
bool bothSizes; // record nSP and nDP in every call (one loop over the sizes)
bool boundBySetup;

std::string sizeText(int p, int n, const char* which)
{
    std::string s = " p " + std::to_string(p) + " n " + std::to_string(n);
    if (bothSizes || which[0] == 'S')
        s += " nSP " + std::to_string(harness::nSP);
    if (bothSizes || which[0] == 'D')
        s += " nDP " + std::to_string(harness::nDP);
    return s;
}

template <class Real> std::string transformed(int p, int n)
{
    Complex<Real>* x = inArray<Real>;
    const Real step = support::pi<Real>() / Real(8);
    // Sample j holds the sine and cosine of j pi / 8 (of the stand-ins: the
    // angle itself).
    bool fresh = true;
    for (int j : {0, 1, n / 2 + 3, n - 1}) {
        Complex<Real> expected;
        libSinCos(step * static_cast<Real>(j), expected.im, expected.re);
        fresh = fresh && sameBits(x[j], expected);
        x[j] = {std::numeric_limits<Real>::quiet_NaN(), 0};
    }
    Complex<Real>* X = outArray<Real>;
    for (int k = 0; k < n; ++k)
        X[k] = {0, 0};
    X[n / 16] = {1, 0};
    const char* which = sizeof(Real) == sizeof(float) ? "SP" : "DP";
    return std::string("transform") + which + sizeText(p, n, which) +
           (fresh ? "" : " stale signal");
}

void standInSetup()
{
    bindTestArrays();
    boundBySetup = true;
    calls.push_back("setup");
}
void standInPrepareSP(int p, int n) { calls.push_back("prepareSP" + sizeText(p, n, "SP")); }
void standInPrepareDP(int p, int n) { calls.push_back("prepareDP" + sizeText(p, n, "DP")); }
void standInTransformSP(int p, int n) { calls.push_back(transformed<float>(p, n)); }
void standInTransformDP(int p, int n) { calls.push_back(transformed<double>(p, n)); }

const char* orderName(harness::Order order)
{
    return order == harness::Order::sizeThenPrecision ? "sizeThenPrecision" : "precisionThenSize";
}

} // namespace

namespace harness {
void PrintTo(Order order, std::ostream* os) { *os << orderName(order); }
} // namespace harness

namespace {

class Sweep : public ::testing::TestWithParam<harness::Order> {};

// basebench's order: per size the SP table and passes, then the DP table
// and passes, nSP and nDP both set to the size; blockbench's: every size in
// single precision, then every size in double precision.
std::vector<std::string> expectedCalls(harness::Order order)
{
    std::vector<std::string> e{"setup"};
    auto step = [&](const char* which, int p) {
        const int n = 1 << p;
        const std::string both = " nSP " + std::to_string(n) + " nDP " + std::to_string(n);
        const std::string own = std::string(" n") + which + " " + std::to_string(n);
        const std::string tail =
            " p " + std::to_string(p) + " n " + std::to_string(n) + (bothSizes ? both : own);
        e.push_back(std::string("prepare") + which + tail);
        for (int i = 0; i < logformat::passes; ++i)
            e.push_back(std::string("transform") + which + tail);
    };
    if (order == harness::Order::sizeThenPrecision) {
        for (int p = logformat::firstP; p <= logformat::lastP; ++p) {
            step("SP", p);
            step("DP", p);
        }
    } else {
        for (int p = logformat::firstP; p <= logformat::lastP; ++p)
            step("SP", p);
        for (int p = logformat::firstP; p <= logformat::lastP; ++p)
            step("DP", p);
    }
    return e;
}

// The sweeps below judge order, verdict and timing, not the signal's
// values: the sine and cosine are stand-ins (kit/standin_maths.hpp), which
// leave each sample's angle in it.
TEST_P(Sweep, OrderSignalAndReport)
{
    const testing_support::StandInMaths cheap;
    const harness::Order order = GetParam();
    bothSizes = order == harness::Order::sizeThenPrecision;
    const std::vector<std::string> expected = expectedCalls(order);
    calls.clear();
    boundBySetup = false;
    harness::bindArrays({nullptr, nullptr}, {nullptr, nullptr}); // setup must bind them
    std::snprintf(support::timeday, sizeof support::timeday, "stale\n");

    const harness::Program program{" Stand-in ",      order,
                                   standInSetup,      standInPrepareSP,
                                   standInPrepareDP,  standInTransformSP,
                                   standInTransformDP};
    harness::runIt(program);

    ASSERT_TRUE(boundBySetup);
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(harness::nSP, maxN);
    EXPECT_EQ(harness::nDP, maxN);
    EXPECT_STREQ(harness::checkSP, " SP   1.000000e+00  0.000000e+00  0.000000e+00");
    EXPECT_STREQ(harness::checkDP, " DP   1.000000e+00  0.000000e+00  0.000000e+00");
    EXPECT_EQ(harness::verdictLines, 0);
    EXPECT_STREQ(harness::verdictchars, "");

    // The end date was stamped after the passes.
    const std::string date = support::timeday;
    ASSERT_EQ(date.size(), 25u) << date;
    EXPECT_EQ(date.back(), '\n');

    // A row per size, K = 1 .. lastK, six times in ten-character fields; then the
    // fixed tail with the two check lines and the date.
    const std::string report = harness::resultchars;
    std::size_t pos = 0;
    auto line = [&] {
        const std::size_t end = report.find('\n', pos);
        const std::string l = report.substr(pos, end == std::string::npos ? end : end - pos + 1);
        pos = end == std::string::npos ? report.size() : end + 1;
        return l;
    };
    EXPECT_EQ(line(), "  Size                     milliseconds\n");
    EXPECT_EQ(line(), "    K     Single Precision              Double Precision\n");
    for (int r = 0; r < logformat::sizeCount; ++r) {
        const std::string row = line();
        testing_support::ReportRow parsed;
        EXPECT_TRUE(testing_support::parseRow(row, parsed)) << row;
        EXPECT_EQ(parsed.k, logformat::sizeK(r));
    }
    EXPECT_EQ(report.substr(pos), "\n"
                                  "        1024 Square Check Maximum Noise Average Noise\n"
                                  "        SP   1.000000e+00  0.000000e+00  0.000000e+00\n"
                                  "        DP   1.000000e+00  0.000000e+00  0.000000e+00\n"
                                  "\n"
                                  "               End at " +
                                      date);
}

INSTANTIATE_TEST_SUITE_P(Orders, Sweep,
                         ::testing::Values(harness::Order::sizeThenPrecision,
                                           harness::Order::precisionThenSize),
                         [](const ::testing::TestParamInfo<harness::Order>& param) {
                             return std::string(orderName(param.param));
                         });

// --- verdict --------------------------------------------------------------

// One line per failing size and precision, by size, SP before DP, in the
// fixed layout; none for a correct sweep.
TEST(Verdict, GoldenText)
{
    harness::FailedPass failed[logformat::sizeCount][logformat::precisions] = {};
    harness::formatVerdict(sizeK, failed);
    EXPECT_STREQ(harness::verdictchars, "");
    EXPECT_EQ(harness::verdictLines, 0);

    failed[0][1] = {3, {0.25, 1.5e-3, 2.5e-6}};
    failed[4][0] = {1, {1.000977, 6.103516e-05, nan}};
    failed[4][1] = {2, {1.0, 2.220446e-16, 2.1e-22}};
    failed[20 - logformat::firstP][0] = {2, {1.5e300, 1e300, 1e-300}}; // 1024K
    harness::formatVerdict(sizeK, failed);
    EXPECT_STREQ(harness::verdictchars,
                 " Check outside the limits:    1K DP pass 3   2.500000e-01  1.500000e-03  "
                 "2.500000e-06\n"
                 " Check outside the limits:   16K SP pass 1   1.000977e+00  6.103516e-05         "
                 "nan\n"
                 " Check outside the limits:   16K DP pass 2   1.000000e+00  2.220446e-16  "
                 "2.100000e-22\n"
                 " Check outside the limits: 1024K SP pass 2  1.500000e+300  1.000000e+300  "
                 "1.000000e-300\n");
    EXPECT_EQ(harness::verdictLines, 4);

    // Every size and precision failing, with the widest figures, still fits.
    for (auto& row : failed)
        row[0] = row[1] = {3, {-nan, -1.5e300, -1.5e-300}};
    harness::formatVerdict(sizeK, failed);
    constexpr int everyOne = logformat::sizeCount * logformat::precisions;
    EXPECT_EQ(harness::verdictLines, everyOne);
    EXPECT_EQ(std::strlen(harness::verdictchars), everyOne * 90u);
}

// A stand-in that leaves the exact spectrum except in chosen passes, where it
// leaves the spectrum that a case describes: the verdict names, for each
// size and precision, the first pass outside the limits, with its figures.
enum class Spoil {
    none,
    squareOff,   // |X[n/16]|^2 = 1 + d just outside the square's limit
    squareNear,  // |X[n/16]|^2 = 1 + d just inside it
    maximumOff,  // one noise bin just above the maximum's limit
    maximumNear, // one noise bin just below it
    averageOff,  // every noise bin below the maximum, the mean above its limit
    nanBin,      // a NaN noise bin: the average is NaN
    zeroSignal,  // the signal bin empty
};

struct SpoilCase {
    int p;
    int precision; // 0 SP, 1 DP
    int pass;      // 1 to 3
    Spoil spoil;
};

// Powers of two, so that every figure is exact: the square's limits are
// 1e-3 (SP) and 1e-5 (DP), the maximum's 1e-4 and 1e-16, the average's 1e-8
// and 1e-20.
const SpoilCase spoilCases[] = {
    {10, 0, 2, Spoil::squareOff},
    {10, 1, 1, Spoil::squareNear},
    {12, 1, 3, Spoil::zeroSignal},
    {14, 0, 1, Spoil::maximumNear},
    {14, 1, 2, Spoil::maximumOff},
    {14, 1, 3, Spoil::squareOff},
    {16, 0, 3, Spoil::averageOff},
    {17, 1, 1, Spoil::nanBin},
    {logformat::lastP, 0, 2, Spoil::maximumOff},
    {logformat::lastP, 1, 2, Spoil::squareNear},
    {logformat::lastP, 1, 3, Spoil::averageOff},
};

int spoilPass[logformat::sizeCount][logformat::precisions];

template <class Real> void spoiled(int p, int n)
{
    const int precision = harness::ops<Real>::precision;
    const int pass = ++spoilPass[p - logformat::firstP][precision];
    Complex<Real>* X = outArray<Real>;
    for (int k = 0; k < n; ++k)
        X[k] = {0, 0};
    X[n / 16] = {1, 0};
    const bool sp = precision == 0;
    for (const SpoilCase& c : spoilCases) {
        if (c.p != p || c.precision != precision || c.pass != pass)
            continue;
        switch (c.spoil) {
        case Spoil::none:
            break;
        case Spoil::squareOff: // 2^-8 > 1e-3, 2^-16 > 1e-5
            X[n / 16].im = sp ? Real(0x1p-4) : Real(0x1p-8);
            break;
        case Spoil::squareNear: // 2^-10 < 1e-3, 2^-18 < 1e-5
            X[n / 16].im = sp ? Real(0x1p-5) : Real(0x1p-9);
            break;
        case Spoil::maximumOff: // 2^-12 > 1e-4, 2^-52 > 1e-16
            X[3].re = sp ? Real(0x1p-6) : Real(0x1p-26);
            break;
        case Spoil::maximumNear: // 2^-14 < 1e-4, 2^-54 < 1e-16; means far below
            X[3].re = sp ? Real(0x1p-7) : Real(0x1p-27);
            break;
        case Spoil::averageOff: // 2^-16 < 1e-4 in every bin, 2^-56 < 1e-16
            for (int k = 1; k < n; ++k)
                if (k != n / 16)
                    X[k].re = sp ? Real(0x1p-8) : Real(0x1p-28);
            break;
        case Spoil::nanBin:
            X[5].im = std::numeric_limits<Real>::quiet_NaN();
            break;
        case Spoil::zeroSignal:
            X[n / 16] = {0, 0};
            break;
        }
    }
}

void noSetup() { bindTestArrays(); }
void noPrepare(int, int) {}

TEST(Verdict, FirstFailingPassOfEverySizeAndPrecision)
{
    const testing_support::StandInMaths cheap;
    // Only the first failing pass of a size and precision shows; the passes
    // just inside the limits do not.
    char largest[16];
    std::snprintf(largest, sizeof largest, "%4dK", logformat::lastK);
    const std::string expected[] = {
        "   1K SP pass 2",
        "   4K DP pass 3",
        "  16K DP pass 2",
        "  64K SP pass 3",
        " 128K DP pass 1",
        std::string(largest) + " SP pass 2",
        std::string(largest) + " DP pass 3",
    };
    const harness::CheckFigures figures[] = {
        {1 + 0x1p-8, 0, 0},
        {0, 0, 0},
        {1, 0x1p-52, 0x1p-52 / 16382},
        {1, 0x1p-16, 0x1p-16},
        {1, 0, nan},
        {1, 0x1p-12, static_cast<double>(0x1p-12f / static_cast<float>(maxN - 2))},
        {1, 0x1p-56, 0x1p-56},
    };
    for (const harness::Order order :
         {harness::Order::sizeThenPrecision, harness::Order::precisionThenSize}) {
        std::memset(spoilPass, 0, sizeof spoilPass);
        const harness::Program program{" Stand-in ", order,          noSetup,        noPrepare,
                                       noPrepare,    spoiled<float>, spoiled<double>};
        harness::runIt(program);
        std::string text;
        for (std::size_t i = 0; i < std::size(expected); ++i) {
            const harness::CheckFigures& f = figures[i];
            char line[200];
            std::snprintf(line, sizeof line, " Check outside the limits: %s %14e  %10e  %10e\n",
                          expected[i].c_str(), f.square, f.maximum, f.average);
            text += line;
        }
        EXPECT_EQ(harness::verdictchars, text);
        EXPECT_EQ(harness::verdictLines, static_cast<int>(std::size(expected)));
        // The check lines are still those of the last pass at the largest size.
        EXPECT_STREQ(harness::checkSP, " SP   1.000000e+00  0.000000e+00  0.000000e+00");
        EXPECT_STREQ(harness::checkDP, " DP   1.000000e+00  1.387779e-17  1.387779e-17");
    }
}

// --- the timing path ------------------------------------------------------

// Milliseconds from one reading to another, apart from the harness's clock
// code.
double msBetween(const timespec& a, const timespec& b)
{
    return static_cast<double>(b.tv_sec - a.tv_sec) * 1e3 +
           static_cast<double>(b.tv_nsec - a.tv_nsec) / 1e6;
}

timespec now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

// Busy for at least `ms` on the clock the harness times with; returns how
// long it was busy.
double busy(double ms)
{
    const timespec start = now();
    double took = 0;
    while ((took = msBetween(start, now())) < ms) {
    }
    return took;
}

// Stand-ins whose cost is known and different for every cell of the report:
// 0.25 ms + 0.5 ms per cell in report order (row by row, SP 1-3, DP 1-3).
// Each records how long it was busy in its own cell.  The table hooks cost
// 0.5 ms each, which a pass would show if they ran inside its interval.
double busyTook[logformat::sizeCount][logformat::columns];
int busyPass[logformat::sizeCount][logformat::precisions];

constexpr double cellStep = 0.5; // ms
constexpr double slack = cellStep / 2;
double cellCost(int r, int column) { return 0.25 + cellStep * (r * logformat::columns + column); }

template <class Real> void busyTransform(int p, int)
{
    const int precision = harness::ops<Real>::precision;
    const int r = p - logformat::firstP;
    const int column = precision * logformat::passes + busyPass[r][precision]++;
    if (column < (precision + 1) * logformat::passes)
        busyTook[r][column] = busy(cellCost(r, column));
}

void busyPrepare(int, int) { busy(0.5); }

// The report's cells, parsed.
bool reportCells(double (&ms)[logformat::sizeCount][logformat::columns])
{
    const std::string report = harness::resultchars;
    std::size_t pos = 0;
    testing_support::takeLine(report, pos);
    testing_support::takeLine(report, pos);
    for (int r = 0; r < logformat::sizeCount; ++r) {
        testing_support::ReportRow row;
        if (!testing_support::parseRow(testing_support::takeLine(report, pos), row) ||
            row.k != logformat::sizeK(r))
            return false;
        for (int c = 0; c < logformat::columns; ++c)
            ms[r][c] = row.ms[c];
    }
    return true;
}

// Every cell holds its own pass's time: at least what the stand-in was busy
// (the interval encloses the call; the report rounds to 1 us), and no more
// than 250 us over it, where the cells differ by 500 us.  The lower bound
// holds on any machine; a time slice lost inside an interval (or under an
// emulator, its own pauses) can break the upper one, so each cell needs to
// keep it in one of up to six sweeps.  A misplaced or lost cell breaks a
// bound in every sweep.
class TimingPath : public ::testing::TestWithParam<harness::Order> {};

// A loaded machine may take the processor away right after the stand-in's
// last clock reading (a system call's return is where that happens), which
// puts the delay into the cell but not into what the stand-in measured:
// each cell gets several chances.
constexpr int sweeps = 6;

TEST_P(TimingPath, EveryCellHoldsItsOwnPassTime)
{
    const testing_support::StandInMaths cheap;
    const harness::Program program{" Stand-in ",         GetParam(),  noSetup,
                                   busyPrepare,          busyPrepare, busyTransform<float>,
                                   busyTransform<double>};
    bool kept[logformat::sizeCount][logformat::columns] = {};
    std::string over;
    for (int sweep = 0; sweep < sweeps; ++sweep) {
        std::memset(busyPass, 0, sizeof busyPass);
        std::memset(busyTook, 0, sizeof busyTook);
        harness::runIt(program);
        double ms[logformat::sizeCount][logformat::columns];
        ASSERT_TRUE(reportCells(ms)) << harness::resultchars;
        over.clear();
        for (int r = 0; r < logformat::sizeCount; ++r)
            for (int c = 0; c < logformat::columns; ++c) {
                ASSERT_GE(busyTook[r][c], cellCost(r, c)) << "row " << r << " column " << c;
                ASSERT_GE(ms[r][c], busyTook[r][c] - 0.0006)
                    << "row " << r << " column " << c << " holds less than its pass took";
                kept[r][c] = kept[r][c] || ms[r][c] <= busyTook[r][c] + slack;
                if (!kept[r][c])
                    over += " (" + std::to_string(r) + ", " + std::to_string(c) +
                            "): " + std::to_string(ms[r][c]) + " for " +
                            std::to_string(busyTook[r][c]);
            }
        if (over.empty())
            return;
    }
    ADD_FAILURE() << "cells above their pass's time in each of " << sweeps
                  << " sweeps (the last:" << over << ")";
}

// Untimed work stays out of the interval: with transforms that cost nothing,
// the best pass of each precision at 64K and up is far below what the test
// signal or the check of that size costs.  (The best of three passes, and up
// to three sweeps: a lost time slice does not fail it.)
void noTransform(int, int) {}
constexpr int row64K = 16 - logformat::firstP; // 2^16 points

TEST_P(TimingPath, NothingButTheTransformIsTimed)
{
    const testing_support::StandInMaths cheap;
    bindTestArrays();
    // What the untimed work of each size costs, at its cheapest.
    double untimed[logformat::sizeCount] = {};
    for (int r = row64K; r < logformat::sizeCount; ++r) {
        const int n = 1 << logformat::rowP(r);
        double cheapest = 1e300;
        for (int i = 0; i < 3; ++i) {
            const timespec a = now();
            harness::ops<float>::createRealData(n, harness::signalCycles(n));
            const timespec b = now();
            harness::ops<float>::checkNoise(n);
            const timespec c = now();
            cheapest = std::min({cheapest, msBetween(a, b), msBetween(b, c)});
        }
        untimed[r] = cheapest;
    }
    const harness::Program program{" Stand-in ", GetParam(),  noSetup,    noPrepare,
                                   noPrepare,    noTransform, noTransform};
    std::string slow;
    for (int sweep = 0; sweep < 3; ++sweep) {
        harness::runIt(program);
        double ms[logformat::sizeCount][logformat::columns];
        ASSERT_TRUE(reportCells(ms)) << harness::resultchars;
        slow.clear();
        for (int r = row64K; r < logformat::sizeCount; ++r)
            for (int precision = 0; precision < logformat::precisions; ++precision) {
                const double* t = ms[r] + logformat::passes * precision;
                const double best = *std::min_element(t, t + logformat::passes);
                if (best > untimed[r] / 4)
                    slow += " (" + std::to_string(r) + ", " + logformat::precisionName(precision) +
                            "): " + std::to_string(best) + " ms, untimed work " +
                            std::to_string(untimed[r]) + " ms";
            }
        if (slow.empty())
            return;
    }
    ADD_FAILURE() << "passes of a transform that costs nothing took:" << slow;
}

// --- the pass clock -------------------------------------------------------

// A made clock in place of clock_gettime.  Each reading of the wall clock
// steps it by wallStep (NTP setting the time of a board, a changed date);
// each reading of the monotonic clock moves it on by monotonicStep.
struct MadeClock {
    const char* name;
    long long wallStep;      // ns
    long long monotonicStep; // ns
    double ms;               // what every pass must then take
};
constexpr long long hour = 3'600'000'000'000;
constexpr long long year = 365 * 24 * hour;
const MadeClock madeClocks[] = {
    {"wall clock stepped an hour on at every reading", hour, 1'000'000, 1.0},
    {"wall clock stepped an hour back at every reading", -hour, 1'000'000, 1.0},
    // Times far beyond their ten-character fields: the report is whole all
    // the same.
    {"every pass a year long", 0, year, 365 * 24 * 3600e3},
};
MadeClock madeClock;
long long wallNow, monotonicNow;

int readMadeClock(clockid_t id, timespec* t)
{
    if (id != CLOCK_REALTIME && id != CLOCK_MONOTONIC)
        return clock_gettime(id, t);
    long long& now = id == CLOCK_REALTIME ? wallNow : monotonicNow;
    now += id == CLOCK_REALTIME ? madeClock.wallStep : madeClock.monotonicStep;
    t->tv_sec = static_cast<std::time_t>(now / 1'000'000'000);
    t->tv_nsec = static_cast<long>(now % 1'000'000'000);
    return 0;
}

// No step of the wall clock reaches a pass time, and however long the passes
// take, the report holds them all.
TEST(PassClock, StepsOfTheWallClockNeverReachTheReport)
{
    const testing_support::StandInMaths cheap;
    const harness::Program program{
        " Stand-in ", harness::Order::sizeThenPrecision, noSetup, noPrepare, noPrepare, noTransform,
        noTransform};
    const support::ClockReader real = support::readClock;
    support::readClock = readMadeClock;
    for (const MadeClock& c : madeClocks) {
        madeClock = c;
        wallNow = 1'798'761'600'000'000'000; // 2027-01-01
        monotonicNow = 1'000'000'000'000;
        harness::runIt(program);
        double ms[logformat::sizeCount][logformat::columns];
        for (double(&row)[6] : ms)
            for (double& t : row)
                t = c.ms;
        EXPECT_EQ(std::string(harness::resultchars), wholeReport(sizeK, ms)) << c.name;
    }
    support::readClock = real;
}

INSTANTIATE_TEST_SUITE_P(Orders, TimingPath,
                         ::testing::Values(harness::Order::sizeThenPrecision,
                                           harness::Order::precisionThenSize),
                         [](const ::testing::TestParamInfo<harness::Order>& param) {
                             return std::string(orderName(param.param));
                         });

} // namespace
