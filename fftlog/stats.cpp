// The statistics of the comparison and the charts.
#include "fftlog/stats.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace fftlog {

namespace {

// The pooled values ranked: midranks, doubled so that they are whole
// numbers (a group of ties at positions i ... j - 1, from 0, shares the rank
// (i + 1 + j) / 2), in ascending order of value.
struct Ranks {
    std::vector<long long> score; // doubled midrank of each pooled value
    long long sumB = 0;           // doubled rank sum of sample b
    double tieTerm = 0;           // sum of t^3 - t over the groups of ties
};

Ranks midranks(const std::vector<double>& a, const std::vector<double>& b)
{
    const std::size_t n = a.size() + b.size();
    std::vector<std::pair<double, bool>> pooled; // value, from b
    pooled.reserve(n);
    for (const double v : a)
        pooled.emplace_back(v, false);
    for (const double v : b)
        pooled.emplace_back(v, true);
    std::sort(pooled.begin(), pooled.end(),
              [](const auto& x, const auto& y) { return x.first < y.first; });
    Ranks r;
    r.score.resize(n);
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        while (j < n && pooled[j].first == pooled[i].first)
            ++j;
        const auto doubled = static_cast<long long>(i + 1 + j);
        for (std::size_t k = i; k < j; ++k) {
            r.score[k] = doubled;
            if (pooled[k].second)
                r.sumB += doubled;
        }
        const double size = static_cast<double>(j - i);
        r.tieTerm += size * size * size - size;
        i = j;
    }
    return r;
}

// p from the exact distribution of b's rank sum over all ways of choosing nb
// of the pooled midranks, and the smallest p that these ties allow.
void exactP(const Ranks& r, std::size_t nb, UTest& t)
{
    const std::size_t n = r.score.size();
    // count[k][s]: the ways of choosing k of the values so far whose
    // doubled ranks add up to s.
    const auto top = static_cast<std::size_t>(n * (n + 1));
    std::vector<std::vector<double>> count(nb + 1, std::vector<double>(top + 1, 0.0));
    count[0][0] = 1;
    for (std::size_t i = 0; i < n; ++i) {
        const auto s0 = static_cast<std::size_t>(r.score[i]);
        for (std::size_t k = std::min(i + 1, nb); k >= 1; --k)
            for (std::size_t s = top; s >= s0; --s)
                count[k][s] += count[k - 1][s - s0];
    }
    // Two-sided: twice the smaller tail at the observed rank sum, at most
    // 1, the rule of scipy's exact and permutation tests.  The smallest p is
    // the same rule at the lowest and the highest rank sum these ties allow.
    const std::vector<double>& ways = count[nb];
    double total = 0;
    for (const double w : ways)
        total += w;
    auto twoTailed = [&](std::size_t at) {
        double below = 0; // the ways to a rank sum of at most `at`
        double above = 0; // of at least `at`
        for (std::size_t s = 0; s <= top; ++s) {
            if (s <= at)
                below += ways[s];
            if (s >= at)
                above += ways[s];
        }
        return std::min(1.0, 2 * std::min(below, above) / total);
    };
    std::size_t lowest = 0;
    while (ways[lowest] == 0)
        ++lowest;
    std::size_t highest = top;
    while (ways[highest] == 0)
        --highest;
    t.p = twoTailed(static_cast<std::size_t>(r.sumB));
    t.smallestP = std::min(twoTailed(lowest), twoTailed(highest));
    t.exact = true;
}

// p from the normal approximation with tie and continuity correction, and
// the smallest p that these ties allow.
void normalP(const Ranks& r, std::size_t na, std::size_t nb, UTest& t)
{
    const std::size_t n = r.score.size();
    const double fa = static_cast<double>(na);
    const double fb = static_cast<double>(nb);
    const double fn = static_cast<double>(n);
    const double mean = fa * fb / 2;
    const double variance = fa * fb / 12 * ((fn + 1) - r.tieTerm / (fn * (fn - 1)));
    if (!(variance > 0))
        return;
    const double sd = std::sqrt(variance);
    auto twoSided = [&](double u) {
        const double z = std::max(0.0, std::fabs(u - mean) - 0.5) / sd;
        return std::min(1.0, std::erfc(z / std::sqrt(2.0)));
    };
    // The most extreme U that these ties allow: b holding the nb lowest or
    // the nb highest of the pooled midranks.
    long long lowest = 0;
    long long highest = 0;
    for (std::size_t k = 0; k < nb; ++k) {
        lowest += r.score[k];
        highest += r.score[n - 1 - k];
    }
    const double uLowest = static_cast<double>(lowest) / 2 - fb * (fb + 1) / 2;
    const double uHighest = static_cast<double>(highest) / 2 - fb * (fb + 1) / 2;
    t.p = twoSided(t.u);
    t.smallestP = std::min(twoSided(uLowest), twoSided(uHighest));
}

} // namespace

UTest mannWhitney(const std::vector<double>& a, const std::vector<double>& b)
{
    UTest t;
    if (a.empty() || b.empty())
        return t;
    const Ranks ranks = midranks(a, b);
    const double fb = static_cast<double>(b.size());
    t.u = static_cast<double>(ranks.sumB) / 2 - fb * (fb + 1) / 2;
    if (ranks.score.size() <= exactLimit)
        exactP(ranks, b.size(), t);
    else
        normalP(ranks, a.size(), b.size(), t);
    return t;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    const std::size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
    const double upper = v[mid];
    if (v.size() % 2 == 1)
        return upper;
    const double lower = *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid));
    return (lower + upper) / 2;
}

double geometricMean(const std::vector<double>& v)
{
    if (v.empty())
        return 0;
    double sum = 0;
    for (const double x : v) {
        if (!(x > 0) || !std::isfinite(x))
            return 0;
        sum += std::log(x);
    }
    return std::exp(sum / static_cast<double>(v.size()));
}

} // namespace fftlog
