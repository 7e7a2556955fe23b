// What the fftlog tests share: runs of the program, sample runs and their
// log texts, damage to them, and pieces of the outputs.
#pragma once

#include "fftlog/read/reader.hpp"
#include "fftlog/tools/samplelog.hpp"
#include "kit/skip.hpp"
#include "scratch.hpp"
#include "support/logformat.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace fftlog_test {

namespace sample = fftlog::sample;
using testing_support::Outcome;
using testing_support::readFile;
using testing_support::Scratch;
using testing_support::writeFile;

enum class Where { target, host };

// Runs `argv` in folder `dir` with standard input at end of file: a program
// of this build behind the emulator of a cross build, or a tool of the build
// machine.  `change` may set the command's other fields.
template <typename Change>
Outcome run(const std::string& dir, const std::vector<std::string>& argv, Where where,
            Change change)
{
    testing_support::Command c;
    if (where == Where::target)
        c.argv = testing_support::emulator();
    c.argv.insert(c.argv.end(), argv.begin(), argv.end());
    c.cwd = dir;
    change(c);
    return testing_support::runCommand(c);
}

inline Outcome run(const std::string& dir, const std::vector<std::string>& argv,
                   Where where = Where::target)
{
    return run(dir, argv, where, [](testing_support::Command&) {});
}

inline std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> v;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);)
        v.push_back(line);
    return v;
}

inline std::string between(const std::string& text, const std::string& open,
                           const std::string& close)
{
    const std::size_t a = text.find(open);
    if (a == std::string::npos)
        return "<missing " + open + ">";
    const std::size_t b = text.find(close, a + open.size());
    if (b == std::string::npos)
        return "<missing " + close + ">";
    return text.substr(a + open.size(), b - a - open.size());
}

// Report row r of a run read back, as the program prints it.
inline std::string rowText(const fftlog::Run& run, int r)
{
    const auto& ms = run.ms[static_cast<std::size_t>(r)];
    char row[128];
    const double times[] = {ms[0][0], ms[0][1], ms[0][2], ms[1][0], ms[1][1], ms[1][2]};
    logformat::printRow(row, sizeof row, logformat::sizeK(r), times);
    return row;
}

inline std::string crlf(const std::string& text)
{
    std::string out;
    for (const char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

inline std::string runText(int seed) { return sample::logText(sample::makeRun(seed)); }

// Line number (from 1) at which `needle` first occurs in `text`.
inline std::size_t lineOf(const std::string& text, const std::string& needle)
{
    const std::size_t at = text.find(needle);
    return at == std::string::npos
               ? 0
               : 1 + static_cast<std::size_t>(std::count(
                         text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// Line number (from 1) of the line that follows `text`.
inline std::size_t lineAfter(const std::string& text)
{
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The run up to and including the blank line after its header: what a run
// stopped during the sweep leaves.
inline std::string headerOnly(const std::string& run)
{
    return run.substr(0, run.find(logformat::sizeHeading));
}

// From the report on: what the second of two runs at once writes last.
inline std::string reportOnly(const std::string& run)
{
    return run.substr(run.find(logformat::sizeHeading));
}

// What "program | tee -a FFT-tests.txt" leaves in the log: the log's text up
// to its header, the console's host details and header, the log's report,
// then the console's copy of the report.
inline std::string teeText(const sample::Run& run)
{
    const std::string log = sample::logText(run);
    const std::size_t report = log.find(logformat::sizeHeading);
    const std::string console = logformat::cpuinfoHeading + run.cpuinfo + "\n" +
                                logformat::versionHeading + run.versionText + "\n\n" +
                                logformat::rule + "\n  " + run.title + run.start + "\n\n";
    return log.substr(0, report) + console + log.substr(report) + log.substr(report);
}

inline std::string withCpuinfo(int seed, const std::string& cpuinfo, const std::string& version)
{
    sample::Run run = sample::makeRun(seed);
    run.cpuinfo = cpuinfo;
    run.versionText = version;
    return sample::logText(run);
}

// `text` with the first `from` replaced by `to`.
inline std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// A check line as the program prints it.
inline std::string checkLine(const char* precision, double square, double maximum, double average)
{
    char line[128];
    std::snprintf(line, sizeof line, " %s %14e  %10e  %10e", precision, square, maximum, average);
    return line;
}

} // namespace fftlog_test
