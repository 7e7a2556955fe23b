// The rates of the runs and their outliers.
#include "fftlog/chart/rates.hpp"

#include "fftlog/stats.hpp"
#include "fftlog/text/textutil.hpp"

#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace fftlog::mflopschart {

namespace {

using Family = std::pair<std::size_t, std::string>; // machine, program

// The median rate of each machine, program and precision over all its runs
// and sizes: what an outlier is measured against.
std::map<Family, std::array<double, logformat::precisions>> familyMedians(const RunSet& set,
                                                                          const Rates& x)
{
    std::map<Family, std::array<std::vector<double>, logformat::precisions>> values;
    for (std::size_t i = 0; i < set.entries.size(); ++i)
        for (const auto& row : x.rate[i])
            for (std::size_t p = 0; p < logformat::precisions; ++p)
                if (row[p] > 0)
                    values[{set.entries[i].machine, set.entries[i].run.program}][p].push_back(
                        row[p]);
    std::map<Family, std::array<double, logformat::precisions>> medians;
    for (auto& [key, v] : values)
        for (std::size_t p = 0; p < logformat::precisions; ++p)
            medians[key][p] = median(v[p]);
    return medians;
}

void markOutliers(const RunSet& set, Rates& x)
{
    const auto medians = familyMedians(set, x);
    std::size_t count = 0;
    for (std::size_t i = 0; i < set.entries.size(); ++i) {
        const Entry& e = set.entries[i];
        const auto& m = medians.at({e.machine, e.run.program});
        for (int r = 0; r < logformat::sizeCount; ++r)
            for (int p = 0; p < logformat::precisions; ++p) {
                const auto ur = static_cast<std::size_t>(r);
                const auto up = static_cast<std::size_t>(p);
                const double v = x.rate[i][ur][up];
                x.outlier[i][ur][up] = isOutlier(v, m[up]);
                if (x.outlier[i][ur][up] && ++count <= outliersNamed)
                    x.outliers.push_back(formatted("run %d %s %s %s: %.4g MFLOPS (%.3f ms)", e.id,
                                                   e.run.program.c_str(), sizeLabel(r).c_str(),
                                                   logformat::precisionName(p), v,
                                                   e.figures.best[ur][up]));
            }
    }
    if (count > outliersNamed)
        x.outliers.push_back("and " + std::to_string(count - outliersNamed) + " more");
}

} // namespace

Rates ratesOf(const RunSet& set)
{
    Rates x;
    x.rate.resize(set.entries.size());
    x.outlier.resize(set.entries.size());
    for (std::size_t i = 0; i < set.entries.size(); ++i)
        for (std::size_t r = 0; r < logformat::sizeCount; ++r)
            for (std::size_t p = 0; p < logformat::precisions; ++p) {
                const double v = set.entries[i].figures.mflops[r][p];
                x.rate[i][r][p] = v > 0 && std::isfinite(v) ? v : 0;
            }
    markOutliers(set, x);
    return x;
}

} // namespace fftlog::mflopschart
