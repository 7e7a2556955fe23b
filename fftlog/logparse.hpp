// Reading the results log "FFT-tests.txt" that basebench and blockbench
// append to, and the figures fftlog derives from each run.
//
// The log is untrusted text: runs may be cut short, garbled, converted to
// CRLF, or pasted together from several machines.  The parser only ever
// looks at the bytes it is given, takes no length or count from the file,
// reads every complete run and names every incomplete or garbled one in a
// warning.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fftlog {

inline constexpr int sizeCount = 11; // 1K ... 1024K, report rows
inline constexpr int passCount = 3;  // passes per size and precision
inline constexpr int precisionCount = 2;

enum Precision { SP = 0, DP = 1 };

const char* precisionName(int precision); // "SP", "DP"

// Size in K of report row r: 1, 2, 4, ... 1024.
constexpr int sizeK(int row) { return 1 << row; }

// The three numbers of a check line.
struct Check {
    double square = 0;
    double maximum = 0;
    double average = 0;
    std::string line; // as printed, e.g. " SP   9.999520e-01  3.346482e-06  4.565234e-11"
};

// One complete run, as read from the log.
struct Run {
    int number = 0;        // position among all runs found in the file, from 1
    std::size_t line = 0;  // line of the header ("... Version 1.0 <date>"), from 1
    std::string version;   // "1.0", "3c.0", ...
    std::string program;   // "basebench", "blockbench" or "unknown"
    std::string startDate; // asctime text, 24 characters
    std::string endDate;   // the date after "End at"
    std::string cpuinfo;   // host texts as logged (at most 1024 bytes each)
    std::string versionText;
    std::string cpu; // CPU name taken from cpuinfo, or "unknown"
    // Pass times in ms: ms[row][precision][pass].
    std::array<std::array<std::array<double, passCount>, precisionCount>, sizeCount> ms{};
    std::array<Check, precisionCount> check;
};

// A run that could not be read completely.
struct Warning {
    int run = 0;          // its number among all runs found in the file
    std::size_t line = 0; // where the damage was found, from 1
    std::string what;     // e.g. "cut short after the header: no report"
};

struct Log {
    std::vector<Run> runs; // complete runs, in file order
    std::vector<Warning> warnings;
    int runsFound = 0; // complete and incomplete
};

// Reads every run in `text`.  CRLF line ends are accepted.
Log parseLog(std::string_view text);

// The CPU name in a cpuinfo text: the value of the first of the keys
// "model name", "Hardware", "Model", "Processor", "cpu model" present,
// or "unknown".  Blanks are squeezed and bytes outside printable ASCII
// become '?', so the name is safe in any output.
std::string cpuName(std::string_view cpuinfo);

// "basebench" for version 1.0, "blockbench" for 3c.0, else "unknown".
std::string programName(std::string_view version);

// "Mon Dec 21 08:50:14 2026" -> "2026-12-21 08:50:14" (asctime text that
// the parser accepted; anything else is returned unchanged).
std::string isoDate(std::string_view asctimeText);

// The best (shortest) of the three pass times of a size and precision;
// a time of zero or below (a clock step) does not count.  Returns 0 when no
// pass counts.
double bestMs(const Run& run, int row, int precision);

// MFLOPS in benchFFT's convention, 5 n log2 n / time in microseconds, for
// a size in K and a time in ms.  Returns 0 when the time is not positive.
double mflops(int sizeK, double ms);

// The verdict on the check lines of a run.  A square check away from 1 or
// noise far above the rounding level of the precision means a wrong
// transform; `problems` names each, e.g. "SP square", "DP noise".
struct Verdict {
    bool ok = true;
    std::vector<std::string> problems;
};
Verdict verdict(const Run& run);

// The limits the verdict applies are those with which the programs judge
// every pass: logformat::checkLimits (support/logformat.hpp).

} // namespace fftlog
