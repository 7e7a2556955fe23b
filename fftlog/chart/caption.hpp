// The lines of text above a panel of the MFLOPS chart: its machine and CPU,
// the runs of each program with the conditions their reports name, the
// runs whose checks are BAD, and where both programs ran what blocking
// wins.
#pragma once

#include "fftlog/chart/panels.hpp"
#include "fftlog/chart/rates.hpp"
#include "fftlog/runset.hpp"

#include <string>
#include <vector>

namespace fftlog::mflopschart {

struct CaptionLine {
    std::string text;
    const char* cls;
    const char* attributes;
};

// The caption, wrapped to the panel's width in px.
std::vector<CaptionLine> captionOf(const RunSet& set, const Rates& rates, const Panel& panel,
                                   double width);

} // namespace fftlog::mflopschart
