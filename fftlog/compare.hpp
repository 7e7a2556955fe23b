// A against B: two selections of runs compared size by size, with a
// Mann-Whitney U test over their passes, as plain data for the writers.
#pragma once

#include "fftlog/runset.hpp"
#include "fftlog/select.hpp"
#include "fftlog/stats.hpp"
#include "support/logformat.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fftlog {

enum class Finding { faster, slower, unclear, tooFew, noData };
// The finding as every format spells it: "B faster", "B slower", "no clear
// difference", "too few passes", "no passes".
const char* findingText(Finding finding);
// A p value as every format prints it: three significant digits.
inline constexpr const char* pValueFormat = "%.3g";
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
    std::vector<CompareRow> rows;                        // by size, then precision
    std::array<double, logformat::precisions> geomean{}; // of the ratios over the sizes
};

Comparison compare(const RunSet& set, const Selector& a, const Selector& b);

} // namespace fftlog
