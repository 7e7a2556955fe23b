// Two selections of soaks set against each other (a board with a heatsink
// against one without): for each figure of a soak, the median over each
// side's soaks that give it, and the difference B - A, as plain data for
// the writers.
#pragma once

#include "fftlog/select.hpp"
#include "fftlog/soakset.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace fftlog {

// A figure of a soak: its name and unit, how it is printed, and its value
// (false where the soak gives none).
struct SoakFigure {
    const char* name;   // "sustained"
    const char* key;    // its CSV and JSON name, "sustained_percent"
    const char* unit;   // "%"
    const char* format; // "%.1f"
    bool (*value)(const Soak& soak, const SoakFigures& figures, double& v);
};
const std::vector<SoakFigure>& soakFigures();

struct SoakCompareRow {
    const SoakFigure* figure = nullptr;
    std::size_t runsA = 0, runsB = 0; // soaks of each side that give it
    double medianA = 0, medianB = 0;
};

struct SoakComparison {
    std::string selectorA, selectorB;
    std::vector<std::size_t> a, b; // indices into set.soaks
    std::vector<SoakCompareRow> rows;
};

SoakComparison compareSoaks(const SoakSet& set, const Selector& a, const Selector& b);

} // namespace fftlog
