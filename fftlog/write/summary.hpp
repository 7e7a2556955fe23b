// The figures that sum a comparison up, each described once: its line under
// the comparison's table (in the text, Markdown and the page) and its member
// in JSON's comparison.  A new summary statistic is one row in summary.cpp.
#pragma once

#include "fftlog/compare.hpp"
#include "fftlog/runset.hpp"
#include "fftlog/write/columns.hpp"

#include <string>
#include <utility>
#include <vector>

namespace fftlog {

struct Summary {
    const char* name; // of its line: the page's class
    const char* key;  // its member in JSON's comparison, an object of the values
    std::string (*line)(const RunSet& set, const Comparison& c);
    std::vector<std::pair<std::string, Value>> (*values)(const RunSet& set, const Comparison& c);
};
const std::vector<Summary>& summaries();

} // namespace fftlog
