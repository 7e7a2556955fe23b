// The size sweep, the test signal, the accuracy check and the report.
#include "harness/append.hpp"
#include "harness/conditions.hpp"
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
CheckFigures lastCheck[precisions];
FailedPass failed[sizeCount][precisions];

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
    const int e = toneBin(n);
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
    using Ops = ops<Real>;
    Ops::createRealData(n, cycles);
    support::start_time();
    Ops::transform(program, p, n);
    support::end_time();
    const double ms = support::secs * 1000.0;
    Ops::checkNoise(n);
    return ms;
}

// The latest check of the precision, judged after the pass: the first pass
// outside the limits is kept for the verdict.
void judge(int precision, int r, int passNumber)
{
    FailedPass& f = failed[r][precision];
    if (f.pass == 0 && !checkWithin(precision, lastCheck[precision]))
        f = {passNumber, lastCheck[precision]};
}

// One size (report row r, n = 2^p) in one precision: its tables, then its
// passes, each judged.  The machine's conditions are read before the tables
// and after the third pass, away from every timed interval.
template <class Real>
void measure(const Program& program, int p, int n, int r, double (&row)[columns])
{
    const float cycles = signalCycles(n);
    constexpr int precision = ops<Real>::precision;
    conditionsBeforeTables(r, precision);
    ops<Real>::setSize(n);
    ops<Real>::prepare(program, p, n);
    for (int i = 0; i < passes; ++i) {
        row[precision * passes + i] = pass<Real>(program, p, n, cycles);
        judge(precision, r, i + 1);
    }
    conditionsAfterPasses();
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

void runIt(const Program& program, const char* machineRoot)
{
    double ms[sizeCount][columns] = {};
    int sizeK[sizeCount] = {};
    for (auto& row : failed)
        for (FailedPass& f : row)
            f = FailedPass{};

    // Size then precision: one sweep of the sizes, each size in both
    // precisions (nSP and nDP both set to it) before the next.  Precision
    // then size: a sweep of every size per precision, single first.
    using Measure = void (*)(const Program&, int, int, int, double(&)[columns]);
    const Measure measures[precisions] = {measure<float>, measure<double>};
    const bool bothPerSize = program.order == Order::sizeThenPrecision;
    const int sweeps = bothPerSize ? 1 : precisions;

    program.setup();
    conditionsBeforeSweep(machineRoot);
    for (int sweep = 0; sweep < sweeps; ++sweep)
        for (int r = 0; r < sizeCount; ++r) {
            const int p = logformat::rowP(r);
            const int n = static_cast<int>(std::pow(2.0, p));
            sizeK[r] = n / 1024;
            if (bothPerSize) {
                nSP = n;
                nDP = n;
            }
            for (int precision = 0; precision < precisions; ++precision)
                if (bothPerSize || precision == sweep)
                    measures[precision](program, p, n, r, ms[r]);
        }
    conditionsAfterSweep();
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

void formatVerdict(const int (&k)[sizeCount], const FailedPass (&f)[sizeCount][precisions])
{
    std::size_t used = 0;
    verdictchars[0] = '\0';
    verdictLines = 0;
    for (int r = 0; r < sizeCount; ++r)
        for (int precision = 0; precision < precisions; ++precision) {
            const FailedPass& x = f[r][precision];
            if (x.pass == 0)
                continue;
            append(verdictchars, used, logformat::verdictFormat, k[r],
                   logformat::precisionName(precision), x.pass, x.figures.square, x.figures.maximum,
                   x.figures.average);
            ++verdictLines;
        }
}

void formatReport(const int (&k)[sizeCount], const double (&t)[sizeCount][columns])
{
    // One format string per report line, each appended where the text so far
    // ends.  resultchars has room for the widest text that these formats can
    // print (times of a million milliseconds or more widen their fields).
    std::size_t used = 0;
    const auto line = [&used](const char* format, auto... values) {
        append(resultchars, used, format, values...);
    };
    using namespace logformat;
    for (const ReportLine& l : reportLines)
        switch (l.kind) {
        case ReportLine::fixed:
            line("%s\n", l.text);
            break;
        case ReportLine::rows:
            for (int r = 0; r < sizeCount; ++r) {
                advance(sizeof resultchars, used,
                        printRow(resultchars + used, sizeof resultchars - used, k[r], t[r]));
                line("%s", "\n");
            }
            break;
        case ReportLine::checks:
            line("%s%s\n", checkIndent, checkSP);
            line("%s%s\n", checkIndent, checkDP);
            break;
        case ReportLine::end:
            line("%s%s", endPrefix, support::timeday);
            break;
        }
}

} // namespace harness
