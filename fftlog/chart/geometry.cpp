// The grid of panels and their axes.
#include "fftlog/chart/geometry.hpp"

#include <cmath>

namespace fftlog::mflopschart {

namespace {

constexpr double headroom = 1.04; // an axis ends this much above its largest point
constexpr int yTicks = 5;

} // namespace

Grid gridOf(std::size_t panels)
{
    if (panels <= 1)
        return {1, 640, 400};
    if (panels == 2 || panels == 4)
        return {2, 440, 250};
    return {3, 340, 220};
}

Axis axisOf(double largest)
{
    const double top = largest > 0 ? largest : 1;
    Axis a;
    a.step = niceStep(top * headroom, yTicks);
    a.top = std::ceil(top * headroom / a.step) * a.step;
    return a;
}

} // namespace fftlog::mflopschart
