// The harness: the test signal, the accuracy check, the report text and the
// order of the sweep, driven with the test's own arrays and a stand-in
// transform.
#include "harness/harness.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

using harness::SampleDP;
using harness::SampleSP;
using support::Complex;

constexpr int maxN = 1 << harness::lastP;

// Input and result arrays of their own, so that the tests can tell which
// one the harness writes and which one it reads.
SampleSP inSP[maxN + 1];
SampleDP inDP[maxN + 1];
SampleSP outSP[maxN];
SampleDP outDP[maxN];

void bindTestArrays() { harness::bindArrays({inSP, outSP}, {inDP, outDP}); }

void libSinCos(float x, float& s, float& c) { ::sincosf(x, &s, &c); }
void libSinCos(double x, double& s, double& c) { ::sincos(x, &s, &c); }

template <class Real> bool sameBits(const Complex<Real>& a, const Complex<Real>& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Per-precision access to the harness.
template <class Real> struct Side;
template <> struct Side<float> {
    static SampleSP* in() { return inSP; }
    static SampleSP* out() { return outSP; }
    static void createRealData(int n, float cycles) { harness::createRealDataSP(n, cycles); }
    static int check(int n)
    {
        harness::nSP = n;
        return harness::checkNoiseSP();
    }
    static const char* line() { return harness::checkSP; }
    static constexpr const char* prefix = " SP ";
};
template <> struct Side<double> {
    static SampleDP* in() { return inDP; }
    static SampleDP* out() { return outDP; }
    static void createRealData(int n, float cycles)
    {
        harness::createRealDataDP(n, static_cast<double>(cycles));
    }
    static int check(int n)
    {
        harness::nDP = n;
        return harness::checkNoiseDP();
    }
    static const char* line() { return harness::checkDP; }
    static constexpr const char* prefix = " DP ";
};

struct PrecisionNames {
    template <class T> static std::string GetName(int)
    {
        return sizeof(T) == sizeof(float) ? "SP" : "DP";
    }
};

template <class Real> class Harness : public ::testing::Test {
protected:
    void SetUp() override { bindTestArrays(); }
};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(Harness, Precisions, PrecisionNames);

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
    Complex<Real>* x = Side<Real>::in();
    const Complex<Real> guard{Real(-3), Real(-3)};
    for (const Case& c : cases) {
        SCOPED_TRACE("n " + std::to_string(c.n) + ", cycles " + std::to_string(c.cycles));
        x[c.n] = guard;
        Side<Real>::createRealData(c.n, c.cycles);
        const Real step = ((Real(2) * support::pi<Real>()) * static_cast<Real>(c.cycles)) /
                          static_cast<Real>(c.n);
        if (static_cast<float>(c.n) * 0.0625f == c.cycles) {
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
    Complex<Real>* X = Side<Real>::out();
    for (const NoiseCase& c : noiseCases) {
        for (int k = 0; k < n; ++k)
            X[k] = {0, 0};
        for (const Bin& b : c.bins)
            X[b.k] = {static_cast<Real>(b.re), static_cast<Real>(b.im)};
        const int length = Side<Real>::check(n);
        const std::string expected = std::string(Side<Real>::prefix) + c.numbers;
        EXPECT_EQ(Side<Real>::line(), expected) << c.name;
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
        outSP[k] = {0, 0};
        outDP[k] = {0, 0};
    }
    outSP[64] = {0x1.00004ep-1f, 0x1.66664cp-1f};
    outDP[64] = {0x1.66666ec9e21dap-1, 0x1p-1};
    Side<float>::check(n);
    Side<double>::check(n);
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

const int sizeK[harness::sizes] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024};

TEST(Report, GoldenText)
{
    const double ms[harness::sizes][6] = {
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
    // Usual check lines and times that fit their fields leave 165 bytes of
    // the buffer free after the terminating zero.
    EXPECT_EQ(std::strlen(harness::resultchars), 1200u - 165u - 1u);
}

// Times from 10^6 to 10^300 ms widen their fields far beyond the buffer: the
// text is cut to its first 1199 bytes and zero-terminated in the buffer.
TEST(Report, OverflowIsCut)
{
    double ms[harness::sizes][6];
    for (int r = 0; r < harness::sizes; ++r)
        for (int c = 0; c < 6; ++c)
            ms[r][c] = std::pow(10.0, 6.0 + 294.0 * (r * 6 + c) / 65.0);
    const char* sp = " SP   1.000000e+00  0.000000e+00  0.000000e+00";
    const char* dp = " DP   1.000000e+00  0.000000e+00  0.000000e+00";
    const char* date = "Mon Jan  2 03:04:05 2006\n";
    setChecks(sp, dp, date);
    std::memset(harness::resultchars, 'x', sizeof harness::resultchars);
    harness::formatReport(sizeK, ms);

    // The whole text, built row by row.
    std::string whole = "  Size                     milliseconds\n"
                        "    K     Single Precision              Double Precision\n";
    for (int r = 0; r < harness::sizes; ++r) {
        char row[8192];
        std::snprintf(row, sizeof row, "%5d%10.3f%10.3f%10.3f%10.3f%10.3f%10.3f\n", sizeK[r],
                      ms[r][0], ms[r][1], ms[r][2], ms[r][3], ms[r][4], ms[r][5]);
        whole += row;
    }
    whole += std::string("\n        1024 Square Check Maximum Noise Average Noise\n       ") + sp +
             "\n       " + dp + "\n\n               End at " + date;
    ASSERT_GT(whole.size(), sizeof harness::resultchars);

    EXPECT_EQ(harness::resultchars[sizeof harness::resultchars - 1], '\0');
    EXPECT_EQ(std::strlen(harness::resultchars), sizeof harness::resultchars - 1);
    EXPECT_EQ(std::string(harness::resultchars), whole.substr(0, sizeof harness::resultchars - 1));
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
    Complex<Real>* x = Side<Real>::in();
    const Real step = support::pi<Real>() / Real(8);
    // Sample 0 is (1, 0) and sample 1 is (cos(pi/8), sin(pi/8)).
    bool fresh = true;
    for (int j : {0, 1, n / 2 + 3, n - 1}) {
        Complex<Real> expected;
        libSinCos(step * static_cast<Real>(j), expected.im, expected.re);
        fresh = fresh && sameBits(x[j], expected);
        x[j] = {std::numeric_limits<Real>::quiet_NaN(), 0};
    }
    Complex<Real>* X = Side<Real>::out();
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
        for (int i = 0; i < harness::passes; ++i)
            e.push_back(std::string("transform") + which + tail);
    };
    if (order == harness::Order::sizeThenPrecision) {
        for (int p = harness::firstP; p <= harness::lastP; ++p) {
            step("SP", p);
            step("DP", p);
        }
    } else {
        for (int p = harness::firstP; p <= harness::lastP; ++p)
            step("SP", p);
        for (int p = harness::firstP; p <= harness::lastP; ++p)
            step("DP", p);
    }
    return e;
}

TEST_P(Sweep, OrderSignalAndReport)
{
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

    // The end date was stamped after the passes.
    const std::string date = support::timeday;
    ASSERT_EQ(date.size(), 25u) << date;
    EXPECT_EQ(date.back(), '\n');

    // 11 rows, K = 1 .. 1024, six times in ten-character fields; then the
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
    for (int r = 0; r < harness::sizes; ++r) {
        const std::string row = line();
        int k = 0;
        double t[6] = {};
        ASSERT_EQ(std::sscanf(row.c_str(), "%d%lf%lf%lf%lf%lf%lf", &k, &t[0], &t[1], &t[2], &t[3],
                              &t[4], &t[5]),
                  7)
            << row;
        char again[256];
        std::snprintf(again, sizeof again, "%5d%10.3f%10.3f%10.3f%10.3f%10.3f%10.3f\n", k, t[0],
                      t[1], t[2], t[3], t[4], t[5]);
        EXPECT_EQ(row, again);
        EXPECT_EQ(k, 1 << r);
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

} // namespace
