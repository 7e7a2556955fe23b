// The SVG charts: MFLOPS of the runs against size, and the ratio B/A of a
// comparison against size.
#pragma once

#include "fftlog/compare.hpp"
#include "fftlog/runset.hpp"
#include "fftlog/stats.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace fftlog {

// One panel per machine, each on its own scale; at most this many (those
// with the most runs), and a note counts the others.
inline constexpr std::size_t chartPanelLimit = 6;
// A point more than outlierFactor (stats.hpp) times the median MFLOPS of its
// machine, program and precision is an outlier: named in a note, not
// plotted.

// MFLOPS of the best pass against size (1K ... 1024K on a log2 axis), a
// panel per machine, a line per program and precision: the median over
// the machine's runs.  Colour tells the program, the dash the precision.
// `source` (the logs' names) goes into the subtitle.
std::string formatSvg(const RunSet& set, std::string_view source);

// The ratio B/A of the median times against size for both precisions, on
// a log axis, each point marked by the test's finding.
std::string formatCompareSvg(const Comparison& c, std::string_view source);

} // namespace fftlog
