// Best pass, MFLOPS and the verdict of a run.
#include "fftlog/figures.hpp"
#include "support/logformat.hpp"

#include <cmath>

namespace fftlog {

double bestMs(const Run& run, int row, int precision)
{
    double best = 0;
    for (const double ms :
         run.ms[static_cast<std::size_t>(row)][static_cast<std::size_t>(precision)])
        if (ms > 0 && (best == 0 || ms < best))
            best = ms;
    return best;
}

double mflops(int k, double ms)
{
    if (!(ms > 0))
        return 0;
    const double n = 1024.0 * k;
    return 5.0 * n * std::log2(n) / (ms * 1000.0);
}

Verdict verdict(const Run& run)
{
    Verdict v;
    for (int p = 0; p < precisionCount; ++p) {
        const Check& c = run.check[static_cast<std::size_t>(p)];
        const logformat::CheckLimits lim = logformat::checkLimits(p);
        if (!logformat::squareWithin(lim, c.square))
            v.problems.push_back(std::string(precisionName(p)) + " square");
        if (!logformat::noiseWithin(lim, c.maximum, c.average))
            v.problems.push_back(std::string(precisionName(p)) + " noise");
    }
    for (const FailedCheck& f : run.failedChecks)
        v.problems.push_back(std::to_string(f.sizeK) + "K " + precisionName(f.precision) +
                             " pass " + std::to_string(f.pass));
    v.ok = v.problems.empty();
    return v;
}

} // namespace fftlog
