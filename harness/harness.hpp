// The measuring frame shared by basebench and blockbench: the entry frame,
// the size sweep, the test signal, the accuracy check and the report.
//
// A program hands the harness a description of itself (title, sweep order,
// table preparation, transform calls); everything else is the same code for
// both programs.
#pragma once

#include "support/cpucheck.hpp"
#include "support/logformat.hpp"
#include "support/numeric.hpp"
#include "support/support.hpp"

#include <cstddef>
#include <cstdio>
#include <limits>
#include <string>

namespace harness {

using SampleSP = support::Complex<float>;
using SampleDP = support::Complex<double>;

// The sweep measures the grid of the report (support/logformat.hpp): one
// row per size, a column per precision and pass.
using logformat::columns;
using logformat::passes;
using logformat::precisions;
using logformat::sizeCount;

// Order of the sweep.
enum class Order {
    // per size: single-precision passes, then double-precision passes
    sizeThenPrecision,
    // every size in single precision, then every size in double precision
    precisionThenSize,
};

// What makes one benchmark program.  Every hook takes the size (p, n = 2^p).
struct Program {
    const char* title; // " Velk FFT 32 Bit Benchmark Version ... "
    Order order;
    void (*setup)();                   // once, before the first size; binds the arrays
    void (*prepareSP)(int p, int n);   // tables before the single-precision passes
    void (*prepareDP)(int p, int n);   // tables before the double-precision passes
    void (*transformSP)(int p, int n); // the timed call of a single-precision pass
    void (*transformDP)(int p, int n); // the timed call of a double-precision pass
    const char* name = "fftbench";     // "basebench": begins every line on stderr
};

// The arrays the sweep writes the test signal into and checks the result in.
template <class Real> struct Arrays {
    support::Complex<Real>* input;
    const support::Complex<Real>* result;
};
void bindArrays(Arrays<float> sp, Arrays<double> dp);

// Sizes of the results that checkNoiseSP / checkNoiseDP examine, the check
// lines of the latest pass of each precision, and the report.
extern int nSP;
extern int nDP;
extern char checkSP[80];
extern char checkDP[80];

// Room for the widest report that its format can print, so that no report
// is ever cut: every size at the widest of %5d (a minus and ten digits),
// every time at the widest of %10.3f (a minus, the 309 digits of the
// largest double, the point and three decimals), the check lines and the
// date filling their buffers.  Usual reports take 1034 bytes; a time of a
// million milliseconds or more only widens its field.
namespace widest {
template <std::size_t size> constexpr std::size_t line(const char (&)[size]) { return size - 1; }
inline constexpr std::size_t sizeK = 1 + std::numeric_limits<int>::digits10 + 1;
inline constexpr std::size_t ms = 1 + (std::numeric_limits<double>::max_exponent10 + 1) + 1 + 3;
constexpr std::size_t reportLength()
{
    std::size_t length = 0;
    for (const logformat::ReportLine& l : logformat::reportLines)
        switch (l.kind) {
        case logformat::ReportLine::fixed:
            length += std::char_traits<char>::length(l.text) + 1;
            break;
        case logformat::ReportLine::rows:
            length += sizeCount * (sizeK + columns * ms + 1);
            break;
        case logformat::ReportLine::checks:
            length += 2 * (line(logformat::checkIndent) + line(checkSP) + 1);
            break;
        case logformat::ReportLine::end:
            length += line(logformat::endPrefix) + line(support::timeday);
            break;
        }
    return length;
}
inline constexpr std::size_t report = reportLength();
} // namespace widest
extern char resultchars[widest::report + 1];

// The test signal turns n / 16 times over its n samples, so that its
// spectrum is 1 at bin n / 16 and 0 elsewhere.  The cycles are formed in
// single precision for both precisions.
inline int toneBin(int n) { return n / 16; }
inline float signalCycles(int n) { return static_cast<float>(n) * 0.0625f; }

// Test signal of n samples turning `cycles` times: x[j] = (cos, sin) of
// step * j with step = ((2 pi) * cycles) / n, into the bound input array.
void createRealDataSP(int n, float cycles);
void createRealDataDP(int n, double cycles);

// Check the bound result array against the spectrum of the test signal
// (1 at bin n/16, 0 elsewhere) and write " SP/DP square maximum average".
// Returns the length of the line.
int checkNoiseSP();
int checkNoiseDP();

// The harness's calls and check state of one precision under one name, for
// code written once for both (ops<float>, ops<double>).  cycles is formed in
// single precision for both precisions (signalCycles).
template <class Real> struct ops;
template <> struct ops<float> {
    static constexpr int precision = 0;
    static constexpr const char* tag = logformat::precisionName(precision);
    static void setSize(int n) { nSP = n; }
    static void prepare(const Program& program, int p, int n) { program.prepareSP(p, n); }
    static void transform(const Program& program, int p, int n) { program.transformSP(p, n); }
    static void createRealData(int n, float cycles) { createRealDataSP(n, cycles); }
    static int checkNoise(int n)
    {
        nSP = n;
        return checkNoiseSP();
    }
    static const char* checkLine() { return checkSP; }
};
template <> struct ops<double> {
    static constexpr int precision = 1;
    static constexpr const char* tag = logformat::precisionName(precision);
    static void setSize(int n) { nDP = n; }
    static void prepare(const Program& program, int p, int n) { program.prepareDP(p, n); }
    static void transform(const Program& program, int p, int n) { program.transformDP(p, n); }
    static void createRealData(int n, float cycles)
    {
        createRealDataDP(n, static_cast<double>(cycles));
    }
    static int checkNoise(int n)
    {
        nDP = n;
        return checkNoiseDP();
    }
    static const char* checkLine() { return checkDP; }
};

// The whole sweep: every timed pass of the grid, each judged after its
// check, the end date, the report and the verdict, and the machine's
// conditions read under machineRoot ("" for the machine itself; a test
// names a fake tree) between the passes (harness/conditions.hpp).
void runIt(const Program& program, const char* machineRoot = "");

// Formats the report of the size column and the pass times (ms; columns SP
// 1-3, DP 1-3) with checkSP, checkDP and timeday into resultchars, whole
// whatever the values.
void formatReport(const int (&sizeK)[sizeCount], const double (&ms)[sizeCount][columns]);

// The verdict over every pass of the sweep.  Each pass's check is judged
// against the limits of its precision (logformat::checkLimits); for every
// size and precision with a failing pass the verdict names the first one.
struct CheckFigures {
    double square;
    double maximum;
    double average;
};
struct FailedPass {
    int pass; // 1 to passes; 0 when every pass of the size and precision was within the limits
    CheckFigures figures;
};
// Whether a check of precision 0 (SP) or 1 (DP) lies within its limits.
bool checkWithin(int precision, const CheckFigures& figures);

// The verdict lines of the last sweep (logformat::verdictFormat, by size,
// SP before DP), empty after a correct one, and how many there are.  The
// frame writes them after the report.
extern char verdictchars[2400];
extern int verdictLines;

// Formats the verdict lines of the failures (rows by size, columns SP, DP)
// into verdictchars and sets verdictLines.  The text is cut rather than
// written past the buffer.
void formatVerdict(const int (&sizeK)[sizeCount],
                   const FailedPass (&failed)[sizeCount][precisions]);

// Exit statuses of the programs.  Where more than one applies, the highest
// in this list wins (a wrong result is the one a user most needs to see).
enum Status : int {
    statusOk = 0,          // a normal run, every check within its limits
    statusWriteFailed = 1, // the log (or the console) could not be written or closed
    statusLogUnopened = 2, // the log could not be opened: nothing was measured
    statusWrongResult = 3, // a pass's check lay outside its limits
    statusNoProcessor = support::noProcessorStatus, // the processor lacks the fused multiply-add
                                                    // the build needs (support/cpucheck.hpp)
};

// The host details and the header line of a run, as the log or the
// console has them: the log starts with a rule and ends each host text with
// a blank; the console heads the cpuinfo text instead.
enum class Copy { log, console };
void writeHeader(std::FILE* out, Copy copy, const char* title);

// The program's entry: opens and locks the log, writes the host details,
// header, sweep report and verdict, closes the log.  Returns the exit status
// (Status).
int frame(const Program& program, const char* cpuinfoPath, const char* versionPath);

} // namespace harness
