// What the MFLOPS chart draws: a panel per machine, at most
// chartPanelLimit (chart.hpp), those with the most runs; in each a line per
// program, through the median over its runs at each size.
#pragma once

#include "fftlog/chart/rates.hpp"
#include "fftlog/runset.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace fftlog::mflopschart {

// The programs in the order of their colours: basebench and blockbench
// first, so that they keep their colours in every chart; others as they come.
std::vector<std::string> programsOf(const RunSet& set);

// The runs of one program on one machine.
struct Line {
    std::string program;
    std::vector<std::size_t> members; // indices into set.entries
    std::vector<int> bad;             // the numbers of its runs with checks BAD
};

struct Panel {
    std::size_t machine = 0;
    std::vector<Line> lines; // in the order of the programs' colours
    std::size_t runs = 0;
    double top = 0; // the largest point plotted
};

struct Panels {
    std::vector<Panel> shown; // in the order of the machines
    std::size_t hiddenMachines = 0;
    std::size_t hiddenRuns = 0;
};
Panels panelsOf(const RunSet& set, const Rates& rates, const std::vector<std::string>& programs);

// A point of a line in one precision, at a size with a rate: the median
// over its runs, and the slowest and the fastest.  Outliers do not count.
struct Point {
    int row = 0;
    double mid = 0;
    double lo = 0;
    double hi = 0;
};
std::vector<Point> pointsOf(const Rates& rates, const Line& line, int precision);

} // namespace fftlog::mflopschart
