// What a run of basebench or blockbench must print and log, for the
// end-to-end tests: the programs under test, and checkers that compare a
// console or a log text byte for byte with what the frame writes (the fixed
// texts, the host texts, the header, the report layout and the check lines
// of the last pass at 1024K, computed here with the reference transform).
#pragma once

#include "harness/harness.hpp"
#include "reference/reference.hpp"
#include "scratch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace testing_support {

inline const std::string logName = "FFT-tests.txt";

inline const std::string rule = " ###################################################\n";

struct ProgramCase {
    const char* name;
    const char* path;
    const char* title;
};

// Test names show the program, not the bytes of the case.
inline void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

inline bool emulated() { return !emulator().empty(); }

inline std::vector<std::string> programArgv(const ProgramCase& c)
{
    std::vector<std::string> argv = emulator();
    argv.emplace_back(c.path);
    return argv;
}

// The check lines of the third pass at 1024K, from the reference transform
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
        const int p = 20;
        const int n = 1 << p;
        const float cycles = static_cast<float>(n) * 0.0625f;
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

// An asctime date of a four-digit year: "Www Mmm dd hh:mm:ss yyyy\n".
// (Matched by hand: std::regex trips g++ 12's warnings in sanitizer builds.)
inline bool isDateLine(const std::string& line)
{
    const std::string shape = "Aaa Aaa _9 99:99:99 9999\n";
    if (line.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const char c = line[i];
        const bool digit = c >= '0' && c <= '9';
        bool ok = false;
        switch (shape[i]) {
        case 'A':
            ok = c >= 'A' && c <= 'Z';
            break;
        case 'a':
            ok = c >= 'a' && c <= 'z';
            break;
        case '9':
            ok = digit;
            break;
        case '_':
            ok = digit || c == ' ';
            break;
        default:
            ok = c == shape[i];
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

// Takes a line (with its newline) from text at pos.
inline std::string takeLine(const std::string& text, std::size_t& pos)
{
    const std::size_t end = text.find('\n', pos);
    const std::size_t stop = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(pos, stop - pos);
    pos = stop;
    return line;
}

// Checks the report at text[pos...] line by line and returns it whole
// (without the newline the frame adds after it).
inline std::string checkReport(const std::string& text, std::size_t& pos)
{
    const std::size_t start = pos;
    EXPECT_EQ(takeLine(text, pos), "  Size                     milliseconds\n");
    EXPECT_EQ(takeLine(text, pos), "    K     Single Precision              Double Precision\n");
    for (int r = 0; r < 11; ++r) {
        const std::string line = takeLine(text, pos);
        int k = 0;
        double t[6] = {};
        EXPECT_EQ(std::sscanf(line.c_str(), "%d%lf%lf%lf%lf%lf%lf", &k, t, t + 1, t + 2, t + 3,
                              t + 4, t + 5),
                  7)
            << line;
        char again[128];
        std::snprintf(again, sizeof again, "%5d%10.3f%10.3f%10.3f%10.3f%10.3f%10.3f\n", k, t[0],
                      t[1], t[2], t[3], t[4], t[5]);
        EXPECT_EQ(line, again);
        EXPECT_EQ(k, 1 << r);
        for (double v : t)
            EXPECT_GE(v, 0.0) << line;
    }
    EXPECT_EQ(takeLine(text, pos), "\n");
    EXPECT_EQ(takeLine(text, pos), "        1024 Square Check Maximum Noise Average Noise\n");
    EXPECT_EQ(takeLine(text, pos), "       " + expectedChecks().sp + "\n");
    EXPECT_EQ(takeLine(text, pos), "       " + expectedChecks().dp + "\n");
    EXPECT_EQ(takeLine(text, pos), "\n");
    const std::string end = takeLine(text, pos);
    EXPECT_EQ(end.substr(0, 22), "               End at ");
    EXPECT_TRUE(isDateLine(end.substr(end.size() < 22 ? 0 : 22))) << end;
    return text.substr(start, pos - start);
}

// The texts before the date of the header: on the console and in the log.
inline std::string consoleHead(const std::string& title, const std::string& cpu,
                               const std::string& version)
{
    return "\nFrom File /proc/cpuinfo\n" + cpu + "\n" + "\nFrom File /proc/version\n" + version +
           "\n" + "\n" + rule + "\n" + "  " + title;
}
inline std::string logHead(const std::string& title, const std::string& cpu,
                           const std::string& version)
{
    return rule + "\n" + cpu + " \n" + "\nFrom File /proc/version\n" + version + " \n" + "\n" +
           rule + "\n" + "  " + title;
}

// One run's console, checked against the frame's layout with the given host
// texts; returns the log text that the same run must have appended.
inline std::string checkConsole(const std::string& console, const std::string& title,
                                const std::string& cpu, const std::string& version)
{
    const std::string head = consoleHead(title, cpu, version);
    EXPECT_EQ(console.substr(0, head.size()), head);
    std::size_t pos = std::min(head.size(), console.size());
    const std::string date = takeLine(console, pos);
    EXPECT_TRUE(isDateLine(date)) << date;
    EXPECT_EQ(takeLine(console, pos), "\n");
    const std::string report = checkReport(console, pos);
    EXPECT_EQ(takeLine(console, pos), "\n");
    EXPECT_EQ(pos, console.size()) << "unexpected text after the report";

    return logHead(title, cpu, version) + date + "\n" + report + "\n";
}

inline std::string hostFile(const char* path)
{
    std::string text = readFile(path).substr(0, 1024);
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
    const std::string open = "\nFrom File /proc/cpuinfo\n";
    const std::string close = "\n\nFrom File /proc/version\n";
    const std::size_t end = console.find(close, open.size());
    if (console.compare(0, open.size(), open) != 0 || end == std::string::npos)
        return "";
    return console.substr(open.size(), end - open.size());
}

// One whole run in the log at text[pos...] (the host texts it holds being
// this machine's), checked line by line; pos moves past it.
inline void checkLogRun(const std::string& text, std::size_t& pos, const std::string& title)
{
    const std::string open = rule + "\n";
    const std::string close = " \n\nFrom File /proc/version\n";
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
    checkReport(text, pos);
    EXPECT_EQ(takeLine(text, pos), "\n");
}

inline const ProgramCase programs[] = {
    {"basebench", FFTBENCH_BASEBENCH, " Velk FFT 32 Bit Benchmark Version 1.0 "},
#ifdef FFTBENCH_BLOCKBENCH
    {"blockbench", FFTBENCH_BLOCKBENCH, " Velk FFT 32 Bit Benchmark Version 3c.0 "},
#endif
};

} // namespace testing_support
