// The documents of soaks: the table of soaks with what goes with it, and
// the comparison of two selections of soaks, built once as blocks
// (document.hpp) for the text table, Markdown and the page alike.  Their
// columns are described here once, each with its heading, unit and cell;
// the comparison's serve its CSV and JSON too.
#pragma once

#include "fftlog/soakcompare.hpp"
#include "fftlog/soakset.hpp"
#include "fftlog/write/document.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace fftlog {

// A column of the table of soaks; `narrow`: among those that fit a
// terminal of 100 columns.
struct SoakTableColumn : Column {
    std::function<std::string(const SoakSet&, std::size_t)> cell;
    bool narrow = false;
};
std::vector<SoakTableColumn> soakTableColumns(bool withFiles);

// A column of the comparison: `key` is its CSV heading and JSON member.
struct SoakCompareColumn : Column {
    const char* key;
    std::string (*cell)(const SoakCompareRow& row, bool csv);
};
const std::vector<SoakCompareColumn>& soakCompareColumns();

// "soak 2: stopped by SIGINT at 125 s, ...": what the narrow table leaves
// out of a soak, and what was not sound in it.
std::vector<std::string> soakProblems(const SoakSet& set, std::size_t i);

// The document of the soaks, in a layout of document.hpp.
Document soakDocument(const SoakSet& set, RunLayout layout, const WriterOptions& options);
// The document of a comparison, with the chart of its soaks where `chart`.
Document soakComparisonDocument(const SoakSet& set, const SoakComparison& c, bool chart,
                                const std::string& source);

// "A: SELECTOR: 2 soaks (1-2) on m1; 2 stable, 1 throttled"
std::string soakSideLine(const SoakSet& set, const char* name, const std::string& selector,
                         const std::vector<std::size_t>& side);

} // namespace fftlog
