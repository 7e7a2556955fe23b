// The size sweep, the test signal, the accuracy check and the report.
#include "harness/harness.hpp"
#include "support/logformat.hpp"
#include "support/support.hpp"

#include <algorithm>

#include <cmath>
#include <cstdio>

namespace harness {

using support::Complex;

int nSP;
int nDP;
char checkSP[80];
char checkDP[80];
char resultchars[widest::report + 1];
char verdictchars[2400];
int verdictLines;

namespace {

Arrays<float> arraysSP;
Arrays<double> arraysDP;

// The figures of the latest check of each precision, and the first failing
// pass of every size and precision of the sweep.
CheckFigures lastCheck[2];
FailedPass failed[sizes][2];

// Appends formatted text at `used`; once the buffer is full the rest is cut.
template <std::size_t size, class... Values>
void append(char (&buffer)[size], std::size_t& used, const char* format, Values... values)
{
    const int wrote = std::snprintf(buffer + used, size - used, format, values...);
    if (wrote > 0)
        used = std::min(used + static_cast<std::size_t>(wrote), size - 1);
}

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

// The latest check of the precision, judged after the pass: the first pass
// outside the limits is kept for the verdict.
void judge(int precision, int r, int passNumber)
{
    FailedPass& f = failed[r][precision];
    if (f.pass == 0 && !checkWithin(precision, lastCheck[precision]))
        f = {passNumber, lastCheck[precision]};
}

template <class Real>
void passes3(const Program& program, int p, int n, int r, double (&row)[2 * passes])
{
    // cycles = n / 16, formed in single precision for both precisions.
    const float cycles = static_cast<float>(n) * 0.0625f;
    const int precision = sizeof(Real) == sizeof(float) ? 0 : 1;
    for (int i = 0; i < passes; ++i) {
        row[precision * passes + i] = pass<Real>(program, p, n, cycles);
        judge(precision, r, i + 1);
    }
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
    lastCheck[0] = {static_cast<double>(r.square), static_cast<double>(r.maximum),
                    static_cast<double>(r.average)};
    return std::snprintf(checkSP, sizeof checkSP, logformat::checkFormatSP,
                         static_cast<double>(r.square), static_cast<double>(r.maximum),
                         static_cast<double>(r.average));
}

int checkNoiseDP()
{
    const Noise<double> r = measureNoise(arraysDP.result, nDP);
    lastCheck[1] = {r.square, r.maximum, r.average};
    return std::snprintf(checkDP, sizeof checkDP, logformat::checkFormatDP, r.square, r.maximum,
                         r.average);
}

void runIt(const Program& program)
{
    double ms[sizes][2 * passes] = {};
    int sizeK[sizes] = {};
    for (auto& row : failed)
        row[0] = row[1] = FailedPass{};

    program.setup();
    if (program.order == Order::sizeThenPrecision) {
        for (int p = firstP; p <= lastP; ++p) {
            const int n = static_cast<int>(std::pow(2.0, p));
            const int r = p - firstP;
            nSP = n;
            nDP = n;
            sizeK[r] = n / 1024;
            program.prepareSP(p, n);
            passes3<float>(program, p, n, r, ms[r]);
            program.prepareDP(p, n);
            passes3<double>(program, p, n, r, ms[r]);
        }
    } else {
        for (int p = firstP; p <= lastP; ++p) {
            const int n = static_cast<int>(std::pow(2.0, p));
            const int r = p - firstP;
            nSP = n;
            sizeK[r] = n / 1024;
            program.prepareSP(p, n);
            passes3<float>(program, p, n, r, ms[r]);
        }
        for (int p = firstP; p <= lastP; ++p) {
            const int n = static_cast<int>(std::pow(2.0, p));
            const int r = p - firstP;
            nDP = n;
            sizeK[r] = n / 1024;
            program.prepareDP(p, n);
            passes3<double>(program, p, n, r, ms[r]);
        }
    }
    support::local_time();
    formatReport(sizeK, ms);
    formatVerdict(sizeK, failed);
}

bool checkWithin(int precision, const CheckFigures& f)
{
    const logformat::CheckLimits limits = logformat::checkLimits(precision);
    return logformat::squareWithin(limits, f.square) &&
           logformat::noiseWithin(limits, f.maximum, f.average);
}

void formatVerdict(const int (&k)[sizes], const FailedPass (&f)[sizes][2])
{
    std::size_t used = 0;
    verdictchars[0] = '\0';
    verdictLines = 0;
    for (int r = 0; r < sizes; ++r)
        for (int precision = 0; precision < 2; ++precision) {
            const FailedPass& x = f[r][precision];
            if (x.pass == 0)
                continue;
            append(verdictchars, used, logformat::verdictFormat, k[r], precision == 0 ? "SP" : "DP",
                   x.pass, x.figures.square, x.figures.maximum, x.figures.average);
            ++verdictLines;
        }
}

void formatReport(const int (&k)[sizes], const double (&t)[sizes][2 * passes])
{
    // One format string per report line, each appended where the text so far
    // ends.  resultchars has room for the widest text that these formats can
    // print (times of a million milliseconds or more widen their fields).
    std::size_t used = 0;
    const auto line = [&used](const char* format, auto... values) {
        append(resultchars, used, format, values...);
    };
    using namespace logformat;
    line("%s\n", sizeHeading);
    line("%s\n", precisionHeading);
    for (int r = 0; r < sizes; ++r) {
        line(rowFormat, k[r], t[r][0], t[r][1], t[r][2], t[r][3], t[r][4], t[r][5]);
        line("%s", "\n");
    }
    line("\n%s\n", checkHeading);
    line("%s%s\n", checkIndent, checkSP);
    line("%s%s\n", checkIndent, checkDP);
    line("\n%s%s", endPrefix, support::timeday);
}

} // namespace harness
