// A run as the log reader reads it: its figures, check lines, verdict and
// condition lines; a run it could not read; and what the texts of a run
// say (its program, kernel line and dates).
#pragma once

#include "support/logformat.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fftlog {

enum Precision { SP = 0, DP = 1 };

// The three numbers of a check line.
struct Check {
    double square = 0;
    double maximum = 0;
    double average = 0;
    std::string line; // as printed, e.g. " SP   9.999520e-01  3.346482e-06  4.565234e-11"
};

// A verdict line of the program ("Check outside the limits: ..."): a size
// and precision with a pass whose check lay outside the limits.
struct FailedCheck {
    int sizeK = 0;
    int precision = SP;
    int pass = 0; // the first failing pass, 1 to 3
    double square = 0;
    double maximum = 0;
    double average = 0;
};

// A condition line of the program: its kind (its row in
// logformat::conditionKinds, whose words the outputs use) and the line as
// printed, without its newline.
struct Condition {
    int kind = 0;
    std::string text;
};

// One complete run, as read from the log: what the outputs need, not the
// whole host texts.
struct Run {
    int number = 0;        // position among all runs found in the file, from 1
    std::size_t line = 0;  // line of the header ("... Version 1.0 <date>"), from 1
    std::string version;   // "1.0", "3c.0", ...
    std::string program;   // "basebench", "blockbench" or "unknown"
    std::string startDate; // asctime text (24 characters up to the year 9999), or "Unknown date"
    std::string endDate;   // the date after "End at"
    std::string cpu;       // machineCpuName() of the cpuinfo text (cpuname.hpp)
    std::string kernel;    // kernelLine() of the /proc/version text
    // Pass times in ms: ms[row][precision][pass].
    std::array<std::array<std::array<double, logformat::passes>, logformat::precisions>,
               logformat::sizeCount>
        ms{};
    std::array<Check, logformat::precisions> check;
    std::vector<FailedCheck> failedChecks; // the program's verdict lines, in log order
    // The program's condition lines after them, at most one of each kind,
    // in the order of logformat::conditionKinds; none in older logs and
    // steady runs.
    std::vector<Condition> conditions;
};

// A run that could not be read completely.
struct Warning {
    int run = 0;          // its number among all runs found in the file
    std::size_t line = 0; // where the damage was found, from 1
    std::string what;     // e.g. "cut short after the header: no report"
    bool atEnd = false;   // the log ends inside the run: it may still be going on
};

// The first line of a /proc/version text, kept like cpuName's value
// (keptText), or "unknown".
std::string kernelLine(std::string_view versionText);

// "basebench" for version 1.0, "blockbench" for 3c.0, else "unknown".
std::string programName(std::string_view version);

// "Mon Dec 21 08:50:14 2026" -> "2026-12-21 08:50:14" (asctime text that
// the parser accepted; anything else is returned unchanged).
std::string isoDate(std::string_view asctimeText);

} // namespace fftlog
