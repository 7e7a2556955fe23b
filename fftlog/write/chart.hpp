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

// Up to this many runs the chart draws one line per run and precision;
// beyond, one line per machine and program (the median over its runs) with
// a band from the smallest to the largest.
inline constexpr std::size_t chartRunLimit = 6;
// At most this many machine and program groups are drawn (those with the
// most runs); a note counts the others.  Each has a colour of its own.
inline constexpr std::size_t chartGroupLimit = 10;
// A point more than outlierFactor (stats.hpp) times the median MFLOPS of its
// machine, program and precision is an outlier: named in a note, not
// plotted.

// MFLOPS of the best pass against size (1K ... 1024K on a log2 axis).
// `source` (the logs' names) goes into the subtitle.
std::string formatSvg(const RunSet& set, std::string_view source);

// The ratio B/A of the median times against size for both precisions, on
// a log axis, each point marked by the test's finding.
std::string formatCompareSvg(const Comparison& c, std::string_view source);

} // namespace fftlog
