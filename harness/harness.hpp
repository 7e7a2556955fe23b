// The measuring frame shared by basebench and blockbench: the entry frame,
// the size sweep, the test signal, the accuracy check and the report.
//
// A program hands the harness a description of itself (title, sweep order,
// table preparation, transform calls); everything else is the same code for
// both programs.
#pragma once

#include "support/numeric.hpp"

#include <cstddef>

namespace harness {

using SampleSP = support::Complex<float>;
using SampleDP = support::Complex<double>;

inline constexpr int firstP = 10;
inline constexpr int lastP = 20;
inline constexpr int sizes = lastP - firstP + 1; // 11 report rows
inline constexpr int passes = 3;                 // per size and precision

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
extern char resultchars[1200];

// Test signal of n samples turning `cycles` times: x[j] = (cos, sin) of
// step * j with step = ((2 pi) * cycles) / n, into the bound input array.
void createRealDataSP(int n, float cycles);
void createRealDataDP(int n, double cycles);

// Check the bound result array against the spectrum of the test signal
// (1 at bin n/16, 0 elsewhere) and write " SP/DP square maximum average".
// Returns the length of the line.
int checkNoiseSP();
int checkNoiseDP();

// The whole sweep: 66 timed passes, the end date and the report.
void runIt(const Program& program);

// Formats the report of the size column and the pass times (ms; columns SP
// 1-3, DP 1-3) with checkSP, checkDP and timeday into resultchars.  The text
// is cut rather than written past the buffer.
void formatReport(const int (&sizeK)[sizes], const double (&ms)[sizes][2 * passes]);

// Exit statuses of the programs.  Where more than one applies, the highest
// in this list wins (a wrong result is the one a user most needs to see).
enum Status : int {
    statusOk = 0,           // a normal run, every check within its limits
    statusWriteFailed = 1,  // the log (or the console) could not be written or closed
    statusLogUnopened = 2,  // the log could not be opened: nothing was measured
    statusWrongResult = 3,  // a pass's check lay outside its limits
    statusNoProcessor = 4,  // the processor lacks the fused multiply-add the build needs
};

// The program's entry: opens and locks the log, writes the host details,
// header, sweep report, closes the log.  Returns the exit status (Status).
int frame(const Program& program, const char* cpuinfoPath, const char* versionPath);

} // namespace harness
