// The figures fftlog derives from a run, worked out once when the run is
// placed in its set: the best pass, MFLOPS, the spread of the passes, the
// verdict on the checks and the dates in ISO form.  Every writer takes them
// from here.
#pragma once

#include "fftlog/read/reader.hpp"
#include "support/logformat.hpp"

#include <array>
#include <string>
#include <vector>

namespace fftlog {

// The best (shortest) of the three pass times of a size and precision;
// a time of zero or below (a clock step) does not count.  Returns 0 when no
// pass counts.
double bestMs(const Run& run, int row, int precision);

// MFLOPS in benchFFT's convention, 5 n log2 n / time in microseconds, for
// a size in K and a time in ms.  Returns 0 when the time is not positive.
double mflops(int sizeK, double ms);

// The spread of the three passes of a size and precision: (max - min) / min
// over the passes with a positive time; 0 with fewer than two such passes.
double passSpread(const Run& run, int row, int precision);

// A run is noisy when the spread of its passes at noisyFromK or above, in
// either precision, exceeds noisySpread: the machine was probably busy.
inline constexpr int noisyFromK = 64;
inline constexpr double noisySpread = 0.10;

// The largest spread of a run's passes at noisyFromK and above.  A pass
// timed below zero, at any size, shows a step of the clock during the run
// (older programs timed with the wall clock, which NTP or a user may set):
// such a run is named a clock step, not noisy.
struct Spread {
    double largest = 0;
    int row = 0; // where it is
    int precision = 0;
    bool noisy = false;
    bool clockStep = false;
};
Spread spreadOf(const Run& run);

// The verdict on a run's checks.  A square check away from 1 or noise far
// above the rounding level of the precision means a wrong transform; the
// limits are those with which the programs judge every pass
// (logformat::checkLimits in support/logformat.hpp).  `problems` names each:
// "SP square", "DP noise" from the check lines at 1024K, and "16K DP pass 2"
// for each verdict line of the program (a pass outside the limits at any
// size).
struct Verdict {
    bool ok = true;
    std::vector<std::string> problems;
};
Verdict verdict(const Run& run);

// The words by which the outputs flag the condition lines a run carries
// ("slow clock", "throttled", "hot", "busy": logformat::conditionKinds), in
// that order; none for a steady run and for older logs.
std::vector<std::string> conditionFlags(const Run& run);

// The kind of core that ran a run, from its kinds line, on a machine of
// more than one kind: the kind's name ("Cortex-A15"), made printable;
// mixedKind where the sweep moved between kinds, so that such a run is
// pooled with neither; unknownKind where the line is neither of the
// programs' forms.  Empty without a kinds line (a machine of one kind, an
// older log).  Part of the run's machine (runset.hpp).
inline constexpr char mixedKind[] = "mixed";
inline constexpr char unknownKind[] = "unknown";
std::string coreKindOf(const Run& run);

template <class T>
using BySize = std::array<std::array<T, logformat::precisions>, logformat::sizeCount>;

struct Figures {
    BySize<double> best{};   // bestMs, by row and precision
    BySize<double> mflops{}; // of the best pass; 0 where no pass counts
    BySize<double> spread{}; // passSpread
    Spread largestSpread;
    Verdict verdict;
    std::vector<int> conditionKinds;     // of its condition lines (Run::conditions)
    std::vector<std::string> conditions; // conditionFlags: their words
    std::string coreKind;                // coreKindOf
    std::string start;                   // "2026-12-21 08:50:14"
    std::string end;
};
Figures figuresOf(const Run& run);

} // namespace fftlog
