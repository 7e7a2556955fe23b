// A small reader of soakbench's log (support/soakformat.hpp) for the
// tests: each run's columns, its rows by second, and its other lines by
// their first words.
#pragma once

#include "support/soakformat.hpp"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

struct SoakRow {
    int second = 0;
    std::string phase, size, precision;
    double mflops = 0;
    std::vector<long long> done;     // by processor, in the columns' order
    std::vector<std::string> clocks; // by policy, MHz or "-"
    std::vector<std::string> temps;  // by zone, degrees or "-"
    std::string flags;
    long long wrong = 0;
};

struct SoakRun {
    std::string header; // the header line
    std::vector<std::string> columns;
    std::vector<SoakRow> rows;
    std::vector<std::string> lines; // every line that is not a row, in order
    bool ended = false;             // its end line was read

    // The first line that begins with prefix, or "".
    std::string line(const std::string& prefix) const
    {
        for (const std::string& l : lines)
            if (l.rfind(prefix, 0) == 0)
                return l;
        return "";
    }
    int count(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& l : lines)
            n += l.rfind(prefix, 0) == 0;
        return n;
    }
};

inline std::vector<std::string> soakWords(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// A row of the run's columns from the words of a line; false where the
// words are not one.
inline bool soakRow(const SoakRun& run, const std::vector<std::string>& w, SoakRow& row)
{
    if (w.size() != run.columns.size() || w.size() < 7)
        return false;
    char* end = nullptr;
    row.second = static_cast<int>(std::strtol(w[0].c_str(), &end, 10));
    if (*end != '\0')
        return false;
    row.phase = w[1];
    row.size = w[2];
    row.precision = w[3];
    row.mflops = std::strtod(w[4].c_str(), nullptr);
    for (std::size_t i = 5; i + 2 < w.size(); ++i) {
        const std::string& c = run.columns[i];
        if (c.rfind("cpu", 0) == 0)
            row.done.push_back(std::atoll(w[i].c_str()));
        else if (c.rfind("policy", 0) == 0)
            row.clocks.push_back(w[i]);
        else if (c.rfind("zone", 0) == 0)
            row.temps.push_back(w[i]);
    }
    row.flags = w[w.size() - 2];
    row.wrong = std::atoll(w.back().c_str());
    return true;
}

inline std::vector<SoakRun> readSoakLog(const std::string& text)
{
    std::vector<SoakRun> runs;
    const std::string header = std::string("  ") + soakformat::title;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(header, 0) == 0) {
            runs.emplace_back();
            runs.back().header = line;
            continue;
        }
        if (runs.empty())
            continue;
        SoakRun& run = runs.back();
        const std::vector<std::string> w = soakWords(line);
        SoakRow row;
        if (!w.empty() && w[0] == soakformat::headingWord)
            run.columns = w;
        else if (soakRow(run, w, row))
            run.rows.push_back(row);
        else
            run.lines.push_back(line);
        run.ended = run.ended || line.rfind(" End at ", 0) == 0;
    }
    return runs;
}

} // namespace testing_support
