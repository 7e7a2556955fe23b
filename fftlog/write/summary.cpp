// The summary of a comparison, one row per figure.
#include "fftlog/write/summary.hpp"

#include "fftlog/text/textutil.hpp"
#include "support/logformat.hpp"

namespace fftlog {

namespace {

// "Geometric mean of B/A over the sizes: SP 0.500 (B 2.00 times faster); DP ..."
std::string geomeanLine(const RunSet&, const Comparison& c)
{
    std::string out = "Geometric mean of B/A over the sizes:";
    for (int p = 0; p < logformat::precisions; ++p) {
        const double g = c.geomean[static_cast<std::size_t>(p)];
        out += std::string(p == 0 ? " " : "; ") + logformat::precisionName(p) + " ";
        if (g > 0)
            out += formatted("%.3f", g) + (g < 1 ? formatted(" (B %.2f times faster)", 1 / g)
                                                 : formatted(" (B %.2f times slower)", g));
        else
            out += "-";
    }
    return out;
}

std::vector<std::pair<std::string, Value>> geomeans(const RunSet&, const Comparison& c)
{
    std::vector<std::pair<std::string, Value>> values;
    for (int p = 0; p < logformat::precisions; ++p) {
        const double g = c.geomean[static_cast<std::size_t>(p)];
        values.emplace_back(logformat::precisionName(p),
                            g > 0 ? Value{Value::real, g, {}} : Value{});
    }
    return values;
}

} // namespace

const std::vector<Summary>& summaries()
{
    static const std::vector<Summary> rows = {
        {"geomean", "geometric_mean_ratio", geomeanLine, geomeans},
    };
    return rows;
}

} // namespace fftlog
