// What the tests of the programs' text share: lines taken one at a time, the
// shape of an asctime date, and the parser of one report row.
#pragma once

#include "support/logformat.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace testing_support {

// Takes the line at pos (with its newline, if it has one) and moves pos past it.
inline std::string takeLine(const std::string& text, std::size_t& pos)
{
    const std::size_t end = text.find('\n', pos);
    const std::size_t stop = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(pos, stop - pos);
    pos = stop;
    return line;
}

// The condition lines that depend on the machine the tests run on, not on
// what a test made: other work on the program's processor and on the
// others (a busy machine gives them at any time), and the kinds of core (a
// machine of big and little cores gives it at every run).
inline bool dependsOnTheMachine(const std::string& line)
{
    for (const char* prefix :
         {logformat::otherWorkPrefix, logformat::sharedPrefix, logformat::kindsPrefix})
        if (line.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// Takes the lines at pos that depend on the machine, up to one that is
// `next` (the line a test expects there) or of another kind.
inline void takeMachineLines(const std::string& text, std::size_t& pos,
                             const std::string& next = "")
{
    while (pos < text.size()) {
        std::size_t at = pos;
        const std::string line = takeLine(text, at);
        if (line == next || !dependsOnTheMachine(line))
            return;
        pos = at;
    }
}

// An asctime date of a four-digit year with its newline:
// "Www Mmm dd hh:mm:ss yyyy\n".  (Matched by hand: std::regex trips g++ 12's
// warnings in sanitizer builds.)
inline bool isDateLine(const std::string& line)
{
    // A an upper-case letter, a a lower-case one, 9 a digit, _ a blank or a
    // digit; anything else stands for itself.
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

// One report row: the size in K and the six pass times in ms (SP 1-3, DP 1-3).
struct ReportRow {
    int k = 0;
    double ms[logformat::columns] = {};
};

// Parses a row with its newline; true only when it is exactly the text that
// logformat::rowFormat writes for the values read back.
// A time of 100,000 ms or more fills its ten characters and touches its
// neighbour, so a row of the usual width is read by its fixed fields.
inline bool parseRow(const std::string& line, ReportRow& row)
{
    double* t = row.ms;
    if (line.size() == 5 + 6 * 10 + 1) {
        row.k = std::atoi(line.substr(0, 5).c_str());
        for (int i = 0; i < logformat::columns; ++i)
            t[i] =
                std::strtod(line.substr(5 + 10 * static_cast<std::size_t>(i), 10).c_str(), nullptr);
    } else if (std::sscanf(line.c_str(), "%d%lf%lf%lf%lf%lf%lf", &row.k, t, t + 1, t + 2, t + 3,
                           t + 4, t + 5) != 7) {
        return false;
    }
    char again[512];
    logformat::printRow(again, sizeof again, row.k, t);
    return line == std::string(again) + "\n";
}

} // namespace testing_support
