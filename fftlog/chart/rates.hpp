// What the MFLOPS chart plots: the rate of the best pass of every run, size
// and precision, and which of them are outliers, more than outlierFactor
// (stats.hpp) times the median of their machine, program and precision
// over all its runs and sizes: named in a note, not plotted.
#pragma once

#include "fftlog/figures.hpp"
#include "fftlog/runset.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace fftlog::mflopschart {

// Outliers named one by one in the note; the others are counted.
inline constexpr std::size_t outliersNamed = 5;

struct Rates {
    // rate[entry][row][precision], of set.entries; 0 where no pass counts
    std::vector<BySize<double>> rate;
    std::vector<BySize<bool>> outlier;
    std::vector<std::string> outliers; // named, in run order, then "and N more"
};
Rates ratesOf(const RunSet& set);

} // namespace fftlog::mflopschart
