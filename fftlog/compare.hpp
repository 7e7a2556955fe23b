// A against B: two selections of runs compared size by size, with a
// Mann-Whitney U test over their passes.
#pragma once

#include "fftlog/runset.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fftlog {

// ------------------------------------------------------------- statistics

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
// midranks, for at most exactLimit values in all; else the normal
// approximation with tie correction and continuity correction.  Either
// sample empty: p = 1.  smallestP is the p of the most extreme outcome
// that the same method allows with these sample sizes and ties; where it is
// above the level, no outcome could show a difference: too few passes.
UTest mannWhitney(const std::vector<double>& a, const std::vector<double>& b);

double median(std::vector<double> values); // 0 for none
// exp of the mean log; 0 when empty or a value is not positive.
double geometricMean(const std::vector<double>& values);

// -------------------------------------------------------------- selectors

// Comma-separated terms: run numbers "7" and ranges "1-3", "file:PATH",
// "program:NAME", "machine:TEXT" (a part of the CPU name or the kernel
// line; case, blanks and hyphens ignored).  Terms of one kind widen the selection, terms of
// different kinds narrow it: "1-10,program:blockbench" is the blockbench
// runs among 1 to 10.  A comma starts a new term only before a digit or
// one of the prefixes, so that a file or machine text may hold commas.
struct Selector {
    std::string text;
    std::vector<std::pair<int, int>> ranges;
    std::vector<std::string> files;
    std::vector<std::string> programs;
    std::vector<std::string> machines;
};

// False with `error` set for a term that is none of the above.
bool parseSelector(std::string_view text, Selector& selector, std::string& error);

// Whether a selector takes a run, as the runs are read: file and machine
// matches are worked out once per file and machine.
class Matcher {
public:
    explicit Matcher(const Selector& selector) : selector_(selector) {}
    bool operator()(const RunSet& set, const Entry& entry);

private:
    const Selector& selector_;
    std::vector<signed char> file_; // per file: -1 not known yet, 0 no, 1 yes
    std::vector<signed char> machine_;
};

// Indices into set.entries of the runs selected, in order.
std::vector<std::size_t> select(const Selector& selector, const RunSet& set);

// ------------------------------------------------------------- comparison

enum class Finding { faster, slower, unclear, tooFew, noData };
// The finding as every format spells it: "B faster", "B slower", "no clear
// difference", "too few passes", "no passes".
const char* findingText(Finding finding);
// A p value as every format prints it: three significant digits.
std::string pValueText(double p);

struct CompareRow {
    int row = 0;
    int precision = 0;
    std::size_t passesA = 0; // passes with a positive time
    std::size_t passesB = 0;
    double medianA = 0; // ms
    double medianB = 0;
    double ratio = 0; // medianB / medianA; 0 when a side has no pass
    UTest test;
    Finding finding = Finding::noData;
};

struct Comparison {
    std::string selectorA;
    std::string selectorB;
    std::vector<std::size_t> a; // indices into set.entries
    std::vector<std::size_t> b;
    std::vector<CompareRow> rows;                 // by size, then precision
    std::array<double, precisionCount> geomean{}; // of the ratios over the sizes
};

Comparison compare(const RunSet& set, const Selector& a, const Selector& b);

// The comparison as text: who A and B are, one line per size and
// precision, the geometric means, and notes on noisy runs and on samples too
// small for the test.
std::string formatComparison(const RunSet& set, const Comparison& c);

// Header, then one row per size and precision:
// size_k,precision,passes_a,passes_b,median_ms_a,median_ms_b,ratio_b_a,p,alpha,finding
std::string formatComparisonCsv(const Comparison& c);

} // namespace fftlog
