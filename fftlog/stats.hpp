// The statistics that the comparison and the charts share: median,
// geometric mean, outliers and the Mann-Whitney U test.
#pragma once

#include <cstddef>
#include <vector>

namespace fftlog {

// The level at which a difference counts as clear (two-sided).
inline constexpr double significanceLevel = 0.01;
// Up to this many passes in all (both sides), p comes from the exact
// distribution of U; above it from the normal approximation.
inline constexpr std::size_t exactLimit = 40;

struct UTest {
    double u = 0;         // U of sample b: pairs (a, b) with b > a, ties counted a half
    double p = 1;         // two-sided
    double smallestP = 1; // the smallest p the method can give at these sample sizes and ties
    bool exact = false;   // p from the exact distribution (ties included)
};

// Two-sided Mann-Whitney U test of a against b.  Exact, from the
// distribution of the rank sum over all ways of splitting the pooled
// midranks, for at most exactLimit values in all: p is twice the smaller
// tail, at most 1, as scipy's exact and permutation tests give it.  Else the
// normal approximation with tie correction and continuity correction.  Either
// sample empty: p = 1.  smallestP is the p of the most extreme outcome
// that the same method allows with these sample sizes and ties; where it is
// above the level, no outcome could show a difference: too few passes.
UTest mannWhitney(const std::vector<double>& a, const std::vector<double>& b);

double median(std::vector<double> values); // 0 for none
// exp of the mean log; 0 when empty or a value is not positive.
double geometricMean(const std::vector<double>& values);

// A value more than this many times the median of its kind is an outlier
// (a pass timed at 0.001 ms, say): named, but not drawn.
inline constexpr double outlierFactor = 10;
inline bool isOutlier(double value, double median) { return value > outlierFactor * median; }

} // namespace fftlog
