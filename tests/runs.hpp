// What a run of basebench or blockbench must print and log, for the
// end-to-end tests: the programs under test, and checkers that compare a
// console or a log text byte for byte with what the frame writes (the fixed
// texts, the host texts, the header, the report layout and the check lines
// of the last pass at the largest size, computed here with the reference
// transform).
#pragma once

#include "harness/harness.hpp"
#include "kit/report.hpp"
#include "reference/reference.hpp"
#include "scratch.hpp"
#include "support/logformat.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace testing_support {

inline const std::string logName = logformat::logName;

inline const std::string rule = logformat::rule;

struct ProgramCase {
    const char* name;
    const char* path;
    const char* title;
    // standinbench: the frame with a transform that leaves the exact spectrum.
    bool standIn = false;
};

// Test names show the program, not the bytes of the case.
inline void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

inline bool emulated() { return !emulator().empty(); }

// Upper bound on a full run, for the tests that wait on one; only a run that
// went wrong gets near it.
inline int runLimitMs() { return emulated() ? 900'000 : 120'000; }

inline std::vector<std::string> programArgv(const ProgramCase& c) { return programWords(c.path); }

// The check lines of the last pass at the largest size, from the reference transform
// fed exactly as the sweep feeds it.
struct Checks {
    std::string sp;
    std::string dp;
};

inline const Checks& expectedChecks()
{
    static const Checks checks = [] {
        harness::bindArrays({reference::cDataSP, reference::cDataSP},
                            {reference::cDataDP, reference::cDataDP});
        const int p = logformat::lastP;
        const int n = 1 << p;
        const float cycles = harness::signalCycles(n);
        harness::nSP = n;
        harness::nDP = n;
        reference::bitrev(p, n);
        reference::createExpTableSP(n, -1);
        harness::createRealDataSP(n, cycles);
        reference::fftSP(p, n);
        harness::checkNoiseSP();
        reference::createExpTableDP(n, -1);
        harness::createRealDataDP(n, static_cast<double>(cycles));
        reference::fftDP(p, n);
        harness::checkNoiseDP();
        return Checks{harness::checkSP, harness::checkDP};
    }();
    return checks;
}

// The check lines of the exact spectrum, which the stand-in leaves.
inline const Checks exactChecks{" SP   1.000000e+00  0.000000e+00  0.000000e+00",
                                " DP   1.000000e+00  0.000000e+00  0.000000e+00"};

// Standard error without the line that points to the report's condition
// lines, which the lines that depend on the machine bring on any machine.
inline std::string besideConditionsPointer(const std::string& err, const std::string& program)
{
    const std::string format = logformat::conditionsPointerFormat;
    const std::string head = program + format.substr(2, format.find("%d") - 2);
    std::string kept;
    std::size_t pos = 0;
    while (pos < err.size()) {
        const std::string line = takeLine(err, pos);
        if (line.rfind(head, 0) != 0)
            kept += line;
    }
    return kept;
}

// Checks the report at text[pos...] line by line, with the given check
// lines, verdict and condition lines (besides the lines that depend on the
// machine, which may come among them), and returns it whole (without the
// closing blank line that the frame adds after it).
inline std::string checkReport(const std::string& text, std::size_t& pos,
                               const Checks& checks = expectedChecks(),
                               const std::string& verdict = "", const std::string& conditions = "")
{
    using namespace logformat;
    const std::size_t start = pos;
    for (const ReportLine& l : reportLines)
        switch (l.kind) {
        case ReportLine::fixed:
            EXPECT_EQ(takeLine(text, pos), std::string(l.text) + "\n");
            break;
        case ReportLine::rows:
            for (int r = 0; r < sizeCount; ++r) {
                const std::string line = takeLine(text, pos);
                ReportRow row;
                EXPECT_TRUE(parseRow(line, row)) << line;
                EXPECT_EQ(row.k, sizeK(r));
                for (double v : row.ms)
                    EXPECT_GE(v, 0.0) << line;
            }
            break;
        case ReportLine::checks:
            EXPECT_EQ(takeLine(text, pos), checkIndent + checks.sp + "\n");
            EXPECT_EQ(takeLine(text, pos), checkIndent + checks.dp + "\n");
            break;
        case ReportLine::end: {
            const std::string end = takeLine(text, pos);
            const std::size_t prefix = std::strlen(endPrefix);
            EXPECT_EQ(end.substr(0, prefix), endPrefix);
            EXPECT_TRUE(isDateLine(end.substr(end.size() < prefix ? 0 : prefix))) << end;
            break;
        }
        }
    EXPECT_EQ(text.substr(pos, verdict.size()), verdict);
    pos = std::min(text.size(), pos + verdict.size());
    for (std::size_t at = 0; at < conditions.size();) {
        const std::string expected = takeLine(conditions, at);
        takeMachineLines(text, pos, expected);
        EXPECT_EQ(takeLine(text, pos), expected);
    }
    takeMachineLines(text, pos);
    return text.substr(start, pos - start);
}

// The texts before the date of the header: on the console and in the log.
inline std::string consoleHead(const std::string& title, const std::string& cpu,
                               const std::string& version)
{
    return logformat::cpuinfoHeading + cpu + "\n" + logformat::versionHeading + version + "\n" +
           "\n" + rule + "\n" + "  " + title;
}
inline std::string logHead(const std::string& title, const std::string& cpu,
                           const std::string& version)
{
    return rule + "\n" + cpu + " \n" + logformat::versionHeading + version + " \n" + "\n" + rule +
           "\n" + "  " + title;
}

// One run's console, checked against the frame's layout with the given host
// texts, check lines and verdict; returns the log text that the same run
// must have appended.
inline std::string checkConsole(const std::string& console, const std::string& title,
                                const std::string& cpu, const std::string& version,
                                const Checks& checks = expectedChecks(),
                                const std::string& verdict = "", const std::string& conditions = "")
{
    const std::string head = consoleHead(title, cpu, version);
    EXPECT_EQ(console.substr(0, head.size()), head);
    std::size_t pos = std::min(head.size(), console.size());
    const std::string date = takeLine(console, pos);
    EXPECT_TRUE(isDateLine(date)) << date;
    EXPECT_EQ(takeLine(console, pos), "\n");
    const std::string report = checkReport(console, pos, checks, verdict, conditions);
    EXPECT_EQ(takeLine(console, pos), "\n");
    EXPECT_EQ(pos, console.size()) << "unexpected text after the report";

    return logHead(title, cpu, version) + date + "\n" + report + "\n";
}

inline std::string hostFile(const char* path)
{
    std::string text = readFile(path).substr(0, logformat::hostLimit);
    return text;
}

// The "cpu MHz" figures of /proc/cpuinfo may move between two reads.
inline std::string maskMhz(const std::string& text)
{
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::string line = takeLine(text, pos);
        const std::size_t colon = line.find(": ");
        if (line.compare(0, 7, "cpu MHz") != 0 || colon == std::string::npos) {
            out += line;
            continue;
        }
        std::size_t end = colon + 2;
        while (end < line.size() && (line[end] == '.' || (line[end] >= '0' && line[end] <= '9')))
            ++end;
        out.append(line, 0, colon + 2);
        out += '#';
        out.append(line, end, std::string::npos);
    }
    return out;
}

// The cpuinfo text that the program printed: between the two headings.
inline std::string printedCpuinfo(const std::string& console)
{
    const std::string open = logformat::cpuinfoHeading;
    const std::string close = std::string("\n") + logformat::versionHeading;
    const std::size_t end = console.find(close, open.size());
    if (console.compare(0, open.size(), open) != 0 || end == std::string::npos)
        return "";
    return console.substr(open.size(), end - open.size());
}

// One whole run in the log at text[pos...] (the host texts it holds being
// this machine's), checked line by line; pos moves past it.
inline void checkLogRun(const std::string& text, std::size_t& pos, const std::string& title,
                        const Checks& checks = expectedChecks(), const std::string& verdict = "")
{
    const std::string open = rule + "\n";
    const std::string close = std::string(" \n") + logformat::versionHeading;
    ASSERT_EQ(text.compare(pos, open.size(), open), 0) << "no run at " << pos;
    const std::size_t end = text.find(close, pos + open.size());
    ASSERT_NE(end, std::string::npos) << "no version heading after " << pos;
    const std::string cpu = text.substr(pos + open.size(), end - pos - open.size());
    EXPECT_EQ(maskMhz(cpu), maskMhz(hostFile("/proc/cpuinfo")));
    pos = end + close.size();
    const std::string version = hostFile("/proc/version");
    const std::string head = version + " \n" + "\n" + rule + "\n" + "  " + title;
    ASSERT_EQ(text.compare(pos, head.size(), head), 0) << text.substr(pos);
    pos += head.size();
    const std::string date = takeLine(text, pos);
    EXPECT_TRUE(isDateLine(date)) << date;
    EXPECT_EQ(takeLine(text, pos), "\n");
    checkReport(text, pos, checks, verdict);
    EXPECT_EQ(takeLine(text, pos), "\n");
}

inline const ProgramCase programs[] = {
    {"basebench", FFTBENCH_BASEBENCH, logformat::basebenchTitle},
#ifdef FFTBENCH_BLOCKBENCH
    {"blockbench", FFTBENCH_BLOCKBENCH, logformat::blockbenchTitle},
#endif
};

#ifdef FFTBENCH_STANDINBENCH
inline const ProgramCase standIn{"standinbench", FFTBENCH_STANDINBENCH, logformat::basebenchTitle,
                                 true};
#endif

#ifdef FFTBENCH_WRONGBENCH
// The stand-in whose second SP pass at 16K is wrong, and its verdict line.
inline const ProgramCase wrongBench{"wrongbench", FFTBENCH_WRONGBENCH, logformat::basebenchTitle,
                                    true};
inline std::string wrongBenchVerdict()
{
    char verdict[160];
    std::snprintf(verdict, sizeof verdict, logformat::verdictFormat, 16, "SP", 2, 0.25, 0.0, 0.0);
    return verdict;
}
#endif

// The check lines that a run of the program prints.
inline const Checks& checksOf(const ProgramCase& c)
{
    return c.standIn ? exactChecks : expectedChecks();
}

} // namespace testing_support
