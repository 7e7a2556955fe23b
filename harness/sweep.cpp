// The size sweep, the test signal, the accuracy check and the report.
#include "harness/harness.hpp"
#include "support/support.hpp"

#include <cmath>
#include <cstdio>

namespace harness {

using support::Complex;

int nSP;
int nDP;
char checkSP[80];
char checkDP[80];
char resultchars[1200];

namespace {

Arrays<float> arraysSP;
Arrays<double> arraysDP;

template <class Real> void createRealData(Complex<Real>* __restrict x, int n, Real cycles)
{
    const Real step = ((Real(2) * support::pi<Real>()) * cycles) / static_cast<Real>(n);
    support::fillExponentials(x, step, n);
}

template <class Real> struct Noise {
    Real square;
    Real maximum;
    Real average;
};

// |X[k]|^2 as fma(re, re, im * im): the product of the imaginary parts is
// rounded first, the real part's square is added exactly.
template <class Real> inline Real magnitude2(const Complex<Real>& x)
{
    return std::fma(x.re, x.re, x.im * x.im);
}

template <class Real> Noise<Real> measureNoise(const Complex<Real>* __restrict x, int n)
{
    const int e = n / 16;
    Real maximum = 0;
    Real sum = 0;
    for (int k = 1; k < n; ++k) {
        if (k == e)
            continue;
        const Real v = magnitude2(x[k]);
        sum = sum + v;
        if (v > maximum)
            maximum = v;
    }
    const Real average = sum / static_cast<Real>(n - 2);
    return {magnitude2(x[e]), maximum, average};
}

// One pass: fresh signal, the timed transform, the check.
template <class Real> double pass(const Program& program, int p, int n, float cycles)
{
    if constexpr (sizeof(Real) == sizeof(float)) {
        createRealDataSP(n, cycles);
        support::start_time();
        program.transformSP(p, n);
        support::end_time();
        const double ms = support::secs * 1000.0;
        checkNoiseSP();
        return ms;
    } else {
        createRealDataDP(n, static_cast<double>(cycles));
        support::start_time();
        program.transformDP(p, n);
        support::end_time();
        const double ms = support::secs * 1000.0;
        checkNoiseDP();
        return ms;
    }
}

template <class Real> void passes3(const Program& program, int p, int n, double (&row)[2 * passes])
{
    // cycles = n / 16, formed in single precision for both precisions.
    const float cycles = static_cast<float>(n) * 0.0625f;
    const int column = sizeof(Real) == sizeof(float) ? 0 : passes;
    for (int i = 0; i < passes; ++i)
        row[column + i] = pass<Real>(program, p, n, cycles);
}

} // namespace

void bindArrays(Arrays<float> sp, Arrays<double> dp)
{
    arraysSP = sp;
    arraysDP = dp;
}

void createRealDataSP(int n, float cycles) { createRealData(arraysSP.input, n, cycles); }
void createRealDataDP(int n, double cycles) { createRealData(arraysDP.input, n, cycles); }

int checkNoiseSP()
{
    const Noise<float> r = measureNoise(arraysSP.result, nSP);
    return std::snprintf(checkSP, sizeof checkSP, " SP %14e  %10e  %10e",
                         static_cast<double>(r.square), static_cast<double>(r.maximum),
                         static_cast<double>(r.average));
}

int checkNoiseDP()
{
    const Noise<double> r = measureNoise(arraysDP.result, nDP);
    return std::snprintf(checkDP, sizeof checkDP, " DP %14e  %10e  %10e", r.square, r.maximum,
                         r.average);
}

void runIt(const Program& program)
{
    double ms[sizes][2 * passes] = {};
    int sizeK[sizes] = {};

    program.setup();
    if (program.order == Order::sizeThenPrecision) {
        for (int p = firstP; p <= lastP; ++p) {
            const int n = static_cast<int>(std::pow(2.0, p));
            const int r = p - firstP;
            nSP = n;
            nDP = n;
            sizeK[r] = n / 1024;
            program.prepareSP(p, n);
            passes3<float>(program, p, n, ms[r]);
            program.prepareDP(p, n);
            passes3<double>(program, p, n, ms[r]);
        }
    } else {
        for (int p = firstP; p <= lastP; ++p) {
            const int n = static_cast<int>(std::pow(2.0, p));
            const int r = p - firstP;
            nSP = n;
            sizeK[r] = n / 1024;
            program.prepareSP(p, n);
            passes3<float>(program, p, n, ms[r]);
        }
        for (int p = firstP; p <= lastP; ++p) {
            const int n = static_cast<int>(std::pow(2.0, p));
            const int r = p - firstP;
            nDP = n;
            sizeK[r] = n / 1024;
            program.prepareDP(p, n);
            passes3<double>(program, p, n, ms[r]);
        }
    }
    support::local_time();
    formatReport(sizeK, ms);
}

void formatReport(const int (&k)[sizes], const double (&t)[sizes][2 * passes])
{
    // One print of the whole report.  snprintf stops at the end of
    // resultchars: times of a million milliseconds or more widen their
    // fields, and the text is then cut instead of overrunning the buffer.
    // One line of arguments per report row.
    // clang-format off
    std::snprintf(
        resultchars, sizeof resultchars,
        "  Size                     milliseconds\n"
        "    K     Single Precision              Double Precision\n"
        "%5d%10.3f%10.3f%10.3f%10.3f%10.3f%10.3f\n"
        "%5d%10.3f%10.3f%10.3f%10.3f%10.3f%10.3f\n"
        "%5d%10.3f%10.3f%10.3f%10.3f%10.3f%10.3f\n"
        "%5d%10.3f%10.3f%10.3f%10.3f%10.3f%10.3f\n"
        "%5d%10.3f%10.3f%10.3f%10.3f%10.3f%10.3f\n"
        "%5d%10.3f%10.3f%10.3f%10.3f%10.3f%10.3f\n"
        "%5d%10.3f%10.3f%10.3f%10.3f%10.3f%10.3f\n"
        "%5d%10.3f%10.3f%10.3f%10.3f%10.3f%10.3f\n"
        "%5d%10.3f%10.3f%10.3f%10.3f%10.3f%10.3f\n"
        "%5d%10.3f%10.3f%10.3f%10.3f%10.3f%10.3f\n"
        "%5d%10.3f%10.3f%10.3f%10.3f%10.3f%10.3f\n"
        "\n"
        "        1024 Square Check Maximum Noise Average Noise\n"
        "       %s\n"
        "       %s\n"
        "\n"
        "               End at %s",
        k[0], t[0][0], t[0][1], t[0][2], t[0][3], t[0][4], t[0][5],
        k[1], t[1][0], t[1][1], t[1][2], t[1][3], t[1][4], t[1][5],
        k[2], t[2][0], t[2][1], t[2][2], t[2][3], t[2][4], t[2][5],
        k[3], t[3][0], t[3][1], t[3][2], t[3][3], t[3][4], t[3][5],
        k[4], t[4][0], t[4][1], t[4][2], t[4][3], t[4][4], t[4][5],
        k[5], t[5][0], t[5][1], t[5][2], t[5][3], t[5][4], t[5][5],
        k[6], t[6][0], t[6][1], t[6][2], t[6][3], t[6][4], t[6][5],
        k[7], t[7][0], t[7][1], t[7][2], t[7][3], t[7][4], t[7][5],
        k[8], t[8][0], t[8][1], t[8][2], t[8][3], t[8][4], t[8][5],
        k[9], t[9][0], t[9][1], t[9][2], t[9][3], t[9][4], t[9][5],
        k[10], t[10][0], t[10][1], t[10][2], t[10][3], t[10][4], t[10][5],
        checkSP, checkDP, support::timeday);
    // clang-format on
}

} // namespace harness
