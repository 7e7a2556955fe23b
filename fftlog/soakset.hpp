// The soaks of one or more soak logs, with the machine each ran on, and
// the figures of each worked out once: the seconds it throttled and ran
// hot, its wrong results, its speed over the load.
#pragma once

#include "fftlog/read/soakreader.hpp"
#include "fftlog/runset.hpp"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace fftlog {

// Seconds [from, to) of the series' axis.
struct Span {
    int from = 0;
    int to = 0;
};

enum class SoakVerdict { stable, wrong, unfinished };

struct SoakFigures {
    int cores = 0;
    int loadRun = 0; // the seconds of load in the series
    // MFLOPS over the load's seconds, its first minute and its last; 0
    // without a second of load.
    double mflopsLoad = 0, mflopsFirst = 0, mflopsLast = 0;
    // A second throttled: in the load, a policy's clock below
    // soakformat::throttleShare of the highest it had run at before in the
    // load; in any phase, the firmware's flags showing a live condition
    // (bits 0-3).  A second hot: a zone at its trip point, or at
    // harness::hotMilliWithoutTrip where it gives none.  As the summary
    // judges its first throttling and its trip point.
    std::vector<Span> throttled, hot;
    // The seconds with wrong results, and how many.
    std::vector<std::pair<int, unsigned long long>> wrongSeconds;
    // The verdict line's, or where the soak has none, whether its rows
    // count wrong results.
    SoakVerdict verdict = SoakVerdict::unfinished;
    unsigned long long wrong = 0;
};
SoakFigures soakFiguresOf(const Soak& soak);

// The soaks read: their place among the runs (number, file and machine,
// as for the results log's runs: runs.entries[i] is the place of soaks[i],
// a run of program "soakbench" without figures of its own), the soaks and
// their figures.
struct SoakSet {
    RunSet runs;
    std::vector<Soak> soaks;
    std::vector<SoakFigures> figures;
};

inline constexpr char soakProgram[] = "soakbench";

// A soak of the file begun last (addFile on set.runs), kept in the set.
void placeSoak(SoakSet& set, Soak&& soak);

// The soaks of one log.
SoakSet soakSetOf(const SoakLog& log, const std::string& file = "FFT-soak.txt");

// The seconds that are in any span, as spans.
std::vector<Span> spansOf(const std::vector<int>& seconds);

} // namespace fftlog
