// Where the MFLOPS chart puts its panels: the grid of them by their count,
// each plot's y axis from its largest point, and the plot that maps a rate
// to its height.
#pragma once

#include "fftlog/chart/svg.hpp"

#include <cstddef>

namespace fftlog::mflopschart {

// Right of a plot, to the next panel, in px.
inline constexpr double cellRight = 30;

// The grid of panels: one column for one panel, two for two or four, three
// otherwise; the plots smaller where they are more.
struct Grid {
    std::size_t columns = 1;
    double plotW = 640;
    double plotH = 400;
    double cellW() const { return Frame{}.left + plotW + cellRight; }
};
Grid gridOf(std::size_t panels);

// A panel's y axis: from 0 to a round value just above its largest point,
// so that no mark touches the top of the plot.
struct Axis {
    double top = 1;
    double step = 1;
};
Axis axisOf(double largest);

struct Plot {
    Frame frame;
    Axis axis;
    double yAt(double v) const { return frame.bottom() - frame.plotH * v / axis.top; }
};

} // namespace fftlog::mflopschart
