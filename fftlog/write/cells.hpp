// The notes and lines around the tables that the text table, Markdown and
// the page share: of the run table, and of the comparison.
#pragma once

#include "fftlog/compare.hpp"
#include "fftlog/runset.hpp"

#include <string>
#include <vector>

namespace fftlog {

// What the run table's notes say, for the flags its runs raised.
struct RunFlags {
    bool bad = false;
    bool noisy = false;
    bool clockStep = false;
    bool conditions = false; // a run's report names conditions
    void add(const Entry& entry);
};
std::vector<std::string> runNotes(const RunFlags& flags);
// What the narrow table's checks and spread columns leave out of a run, for
// the lines under it: "run 2: BAD: SP square", "run 3: slow clock, busy".
std::vector<std::string> runProblems(const Entry& entry);
// "m1: CPU | kernel", one per machine.
std::vector<std::string> machineLines(const RunSet& set);

// The comparison: who each side is ("A: SELECTOR: 2 runs (1-2), basebench
// on m1"), what the figures are, the geometric means, and the notes.  The
// tables' columns are described in columns.hpp.
std::string sideLine(const RunSet& set, const char* name, const std::string& selector,
                     const std::vector<std::size_t>& side);
std::vector<std::string> methodLines();
std::string geomeanLine(const Comparison& c);
std::vector<std::string> comparisonNotes(const RunSet& set, const Comparison& c);

} // namespace fftlog
