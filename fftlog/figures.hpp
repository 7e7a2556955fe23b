// The figures fftlog derives from a run: the best pass, MFLOPS, and the
// verdict on its checks.
#pragma once

#include "fftlog/logparse.hpp"

#include <string>
#include <vector>

namespace fftlog {

// The best (shortest) of the three pass times of a size and precision;
// a time of zero or below (a clock step) does not count.  Returns 0 when no
// pass counts.
double bestMs(const Run& run, int row, int precision);

// MFLOPS in benchFFT's convention, 5 n log2 n / time in microseconds, for
// a size in K and a time in ms.  Returns 0 when the time is not positive.
double mflops(int sizeK, double ms);

// The verdict on a run's checks.  A square check away from 1 or noise far
// above the rounding level of the precision means a wrong transform; the
// limits are those with which the programs judge every pass
// (logformat::checkLimits in support/logformat.hpp).  `problems` names each:
// "SP square", "DP noise" from the check lines at 1024K, and "16K DP pass 2"
// for each verdict line of the program (a pass outside the limits at any
// size).
struct Verdict {
    bool ok = true;
    std::vector<std::string> problems;
};
Verdict verdict(const Run& run);

} // namespace fftlog
