// The cells and notes that the text table and Markdown share: of a run in
// the run table, and of the comparison.
#pragma once

#include "fftlog/compare.hpp"
#include "fftlog/runset.hpp"

#include <string>
#include <vector>

namespace fftlog {

// The sizes whose best passes the run table shows: the first, the first
// from which the spread counts, and the last.
std::vector<int> tableRows();

// The run table's headings and the cells of one run: number, start date,
// program, machine, CPU (and file:line with several logs), the best pass at
// each of tableRows() in both precisions, MFLOPS at the last size, the
// spread and the verdict.  `firstTime` is the column of the first time.
std::vector<std::string> runHeadings(bool withFiles);
std::vector<std::string> runCells(const RunSet& set, const Entry& entry, bool withFiles);
std::size_t firstTimeColumn(bool withFiles);

// What the run table's notes say, for the flags its runs raised.
struct RunFlags {
    bool bad = false;
    bool noisy = false;
    bool clockStep = false;
    void add(const Entry& entry);
};
std::vector<std::string> runNotes(const RunFlags& flags);
// "m1: CPU | kernel", one per machine.
std::vector<std::string> machineLines(const RunSet& set);

// The comparison: who each side is ("A: SELECTOR: 2 runs (1-2), basebench
// on m1"), what the figures are, the table's headings and the cells of a
// row, the geometric means, and the notes.
std::string sideLine(const RunSet& set, const char* name, const std::string& selector,
                     const std::vector<std::size_t>& side);
std::vector<std::string> methodLines();
std::vector<std::string> compareHeadings();
std::vector<std::string> compareCells(const CompareRow& row);
std::string geomeanLine(const Comparison& c);
std::vector<std::string> comparisonNotes(const RunSet& set, const Comparison& c);

} // namespace fftlog
