// The figures of a run.
#include "fftlog/figures.hpp"
#include "fftlog/read/lineparse.hpp"
#include "fftlog/text/textutil.hpp"
#include "support/logformat.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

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

double passSpread(const Run& run, int row, int precision)
{
    double lo = 0;
    double hi = 0;
    int counted = 0;
    for (const double ms :
         run.ms[static_cast<std::size_t>(row)][static_cast<std::size_t>(precision)]) {
        if (!(ms > 0))
            continue;
        lo = counted == 0 ? ms : std::min(lo, ms);
        hi = counted == 0 ? ms : std::max(hi, ms);
        ++counted;
    }
    return counted < 2 ? 0 : (hi - lo) / lo;
}

Spread spreadOf(const Run& run)
{
    Spread n;
    for (const auto& row : run.ms)
        for (const auto& passes : row)
            for (const double ms : passes)
                n.clockStep = n.clockStep || ms < 0;
    for (int r = 0; r < logformat::sizeCount; ++r) {
        if (logformat::sizeK(r) < noisyFromK)
            continue;
        for (int p = 0; p < logformat::precisions; ++p) {
            const double s = passSpread(run, r, p);
            if (s > n.largest) {
                n.largest = s;
                n.row = r;
                n.precision = p;
            }
        }
    }
    n.noisy = !n.clockStep && n.largest > noisySpread;
    return n;
}

Verdict verdict(const Run& run)
{
    Verdict v;
    for (int p = 0; p < logformat::precisions; ++p) {
        const Check& c = run.check[static_cast<std::size_t>(p)];
        const logformat::CheckLimits lim = logformat::checkLimits(p);
        if (!logformat::squareWithin(lim, c.square))
            v.problems.push_back(std::string(logformat::precisionName(p)) + " square");
        if (!logformat::noiseWithin(lim, c.maximum, c.average))
            v.problems.push_back(std::string(logformat::precisionName(p)) + " noise");
    }
    for (const FailedCheck& f : run.failedChecks)
        v.problems.push_back(std::to_string(f.sizeK) + "K " +
                             logformat::precisionName(f.precision) + " pass " +
                             std::to_string(f.pass));
    v.ok = v.problems.empty();
    return v;
}

std::vector<std::string> conditionFlags(const Run& run)
{
    std::vector<std::string> flags;
    for (const Condition& c : run.conditions)
        flags.push_back(logformat::conditionKinds[c.kind].flag);
    return flags;
}

std::string coreKindOf(const Run& run)
{
    for (const Condition& c : run.conditions) {
        if (std::string_view(logformat::conditionKinds[c.kind].prefix) != logformat::kindsPrefix)
            continue;
        std::string name;
        switch (reading::parseKinds(c.text, name)) {
        case reading::KindsLine::one:
            return printable(name);
        case reading::KindsLine::moved:
            return mixedKind;
        case reading::KindsLine::other:
            return unknownKind;
        }
    }
    return {};
}

Figures figuresOf(const Run& run)
{
    Figures f;
    for (int r = 0; r < logformat::sizeCount; ++r)
        for (int p = 0; p < logformat::precisions; ++p) {
            const auto ur = static_cast<std::size_t>(r);
            const auto up = static_cast<std::size_t>(p);
            f.best[ur][up] = bestMs(run, r, p);
            f.mflops[ur][up] = mflops(logformat::sizeK(r), f.best[ur][up]);
            f.spread[ur][up] = passSpread(run, r, p);
        }
    f.largestSpread = spreadOf(run);
    f.verdict = verdict(run);
    for (const Condition& c : run.conditions)
        f.conditionKinds.push_back(c.kind);
    f.conditions = conditionFlags(run);
    f.coreKind = coreKindOf(run);
    f.start = isoDate(run.startDate);
    f.end = isoDate(run.endDate);
    return f;
}

} // namespace fftlog
