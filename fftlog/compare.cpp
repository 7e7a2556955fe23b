// The A-against-B comparison.
#include "fftlog/compare.hpp"

#include <cstdio>

namespace fftlog {

std::string pValueText(double p)
{
    char s[32];
    std::snprintf(s, sizeof s, pValueFormat, p);
    return s;
}

const char* findingText(Finding f)
{
    switch (f) {
    case Finding::faster:
        return "B faster";
    case Finding::slower:
        return "B slower";
    case Finding::unclear:
        return "no clear difference";
    case Finding::tooFew:
        return "too few passes";
    case Finding::noData:
        break;
    }
    return "no passes";
}

Comparison compare(const RunSet& set, const Selector& a, const Selector& b)
{
    Comparison c;
    c.selectorA = a.text;
    c.selectorB = b.text;
    c.a = select(a, set);
    c.b = select(b, set);
    std::array<std::vector<double>, logformat::precisions> ratios;
    auto passes = [&](const std::vector<std::size_t>& side, int r, int p) {
        std::vector<double> v;
        for (const std::size_t i : side)
            for (const double ms :
                 set.entries[i].run.ms[static_cast<std::size_t>(r)][static_cast<std::size_t>(p)])
                if (ms > 0)
                    v.push_back(ms);
        return v;
    };
    for (int r = 0; r < logformat::sizeCount; ++r)
        for (int p = 0; p < logformat::precisions; ++p) {
            CompareRow row;
            row.row = r;
            row.precision = p;
            const std::vector<double> va = passes(c.a, r, p);
            const std::vector<double> vb = passes(c.b, r, p);
            row.passesA = va.size();
            row.passesB = vb.size();
            row.medianA = median(va);
            row.medianB = median(vb);
            if (va.empty() || vb.empty()) {
                c.rows.push_back(row);
                continue;
            }
            row.ratio = row.medianB / row.medianA;
            ratios[static_cast<std::size_t>(p)].push_back(row.ratio);
            row.test = mannWhitney(va, vb);
            const double mid = static_cast<double>(va.size() * vb.size()) / 2;
            if (row.test.smallestP > significanceLevel)
                row.finding = Finding::tooFew;
            else if (row.test.p <= significanceLevel)
                row.finding = row.test.u < mid ? Finding::faster : Finding::slower;
            else
                row.finding = Finding::unclear;
            c.rows.push_back(row);
        }
    for (int p = 0; p < logformat::precisions; ++p)
        c.geomean[static_cast<std::size_t>(p)] = geometricMean(ratios[static_cast<std::size_t>(p)]);
    return c;
}

} // namespace fftlog
