#include "fftlog/soakcompare.hpp"

#include "fftlog/stats.hpp"

namespace fftlog {

const std::vector<SoakFigure>& soakFigures()
{
    // clang-format off
    static const std::vector<SoakFigure> figures = {
        {"sustained speed", "sustained_percent", "%", "%.1f",
         [](const Soak& s, const SoakFigures&, double& v) {
             v = s.summary.sustained;
             return s.summary.sustainedValid; }},
        {"peak temperature", "peak_celsius", "\u00b0C", "%.1f",
         [](const Soak& s, const SoakFigures&, double& v) {
             v = s.summary.hottestCelsius;
             return s.summary.hottestValid; }},
        {"MFLOPS over the load", "mflops_load", "", "%.1f",
         [](const Soak&, const SoakFigures& f, double& v) {
             v = f.mflopsLoad;
             return f.loadRun > 0; }},
        {"MFLOPS, first minute", "mflops_first_minute", "", "%.1f",
         [](const Soak&, const SoakFigures& f, double& v) {
             v = f.mflopsFirst;
             return f.loadRun > 0; }},
        {"MFLOPS, last minute", "mflops_last_minute", "", "%.1f",
         [](const Soak&, const SoakFigures& f, double& v) {
             v = f.mflopsLast;
             return f.loadRun > 0; }},
        {"throttled from", "throttled_from_s", "s", "%.0f",
         [](const Soak& s, const SoakFigures&, double& v) {
             v = s.summary.throttleSecond;
             return s.summary.throttleLine && s.summary.throttleSecond >= 0; }},
        {"lowest clock", "lowest_clock_mhz", "MHz", "%.0f",
         [](const Soak& s, const SoakFigures&, double& v) {
             v = static_cast<double>(s.summary.clockMin);
             return s.summary.clockValid; }},
    };
    // clang-format on
    return figures;
}

namespace {

void medianOf(const SoakSet& set, const std::vector<std::size_t>& side, const SoakFigure& figure,
              std::size_t& count, double& median)
{
    std::vector<double> values;
    for (const std::size_t i : side) {
        double v = 0;
        if (figure.value(set.soaks[i], set.figures[i], v))
            values.push_back(v);
    }
    count = values.size();
    median = values.empty() ? 0 : fftlog::median(values);
}

} // namespace

SoakComparison compareSoaks(const SoakSet& set, const Selector& a, const Selector& b)
{
    SoakComparison c;
    c.selectorA = a.text;
    c.selectorB = b.text;
    c.a = select(a, set.runs);
    c.b = select(b, set.runs);
    for (const SoakFigure& figure : soakFigures()) {
        SoakCompareRow row;
        row.figure = &figure;
        medianOf(set, c.a, figure, row.runsA, row.medianA);
        medianOf(set, c.b, figure, row.runsB, row.medianB);
        c.rows.push_back(row);
    }
    return c;
}

} // namespace fftlog
