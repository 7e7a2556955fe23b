// The chart of soaks: for each soak, MFLOPS, the clock of each cpufreq
// policy and the temperature of each thermal zone against time, in three
// panels stacked over one time axis (a panel where the soak read none of
// its kind is left out), with the seconds it throttled and ran hot shaded,
// the idle and cool-down phases greyed and each second with wrong results
// marked.
#pragma once

#include "fftlog/soakset.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fftlog {

// At most this many soaks are drawn (the first), and a note counts the
// others.
inline constexpr std::size_t soakChartLimit = 12;

// The chart of these soaks (indices into set.soaks), each headed by its
// `titles` entry where one is given ("A", "B"), from the logs `source`.
std::string formatSoakSvg(const SoakSet& set, const std::vector<std::size_t>& soaks,
                          std::string_view source, const std::vector<std::string>& titles = {});

} // namespace fftlog
