// The comparison's chart: the ratio B/A of the median times against size,
// one line per precision (solid SP, dashed DP) on a log axis, each point
// marked by the test's finding.
#include "fftlog/chart/charts.hpp"
#include "fftlog/chart/svg.hpp"
#include "fftlog/stats.hpp"
#include "fftlog/text/textutil.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace fftlog {

namespace {

constexpr const char* ratioColour = "#333333";

// The ratio axis: a log scale over the ratios and 1, with a margin of
// ratioMargin at each end, within 1/100 ... 100.
constexpr double ratioMargin = 1.15;
constexpr double ratioLimit = 100;
constexpr std::size_t ratioTicksMost = 9;
constexpr std::size_t ratioTicksLeast = 3;

// The measures of the chart, in px.
constexpr double chartWidth = 1020;
constexpr double titleBaseline = 30;
constexpr double firstSubtitle = 54;
constexpr double legendGap = 40; // from the plot to the legend
constexpr double legendRow = 20;
constexpr double legendTop = 8; // from the top of the plot to the legend's first sample
constexpr double plotGap = 12;  // from the subtitle to the plot
constexpr double legendTextAt = sampleLength + 8;

struct RatioAxis {
    double lo = 1;
    double hi = 1;
    std::vector<double> ticks;
    double yAt(const Frame& f, double v) const
    {
        const double clamped = std::clamp(v, lo, hi);
        return f.bottom() -
               f.plotH * (std::log(clamped) - std::log(lo)) / (std::log(hi) - std::log(lo));
    }
};

// Round steps of one size from lo to hi, at least ratioTicksLeast of them:
// where the axis spans too little for the round ratios of a log scale
// (B/A between 0.98 and 1.03: only 1 among them), the multiples of a step
// (0.9, 1, 1.1).  1 is one of them.
std::vector<double> evenTicks(double lo, double hi)
{
    std::vector<double> ticks;
    for (int intervals = static_cast<int>(ratioTicksLeast) + 1;
         ticks.size() < ratioTicksLeast && intervals < 100; ++intervals) {
        const double step = niceStep(hi - lo, intervals);
        ticks.clear();
        for (double k = std::ceil(lo / step); k * step <= hi; ++k)
            ticks.push_back(k * step);
    }
    return ticks;
}

// Round values, every other one left out until few enough are left; 1
// always stays.
std::vector<double> ratioTicks(double lo, double hi)
{
    std::vector<double> ticks;
    for (int d = -2; d <= 2; ++d)
        for (const double m : {1.0, 1.25, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0}) {
            const double v = m * std::pow(10.0, d);
            if (v >= lo && v <= hi)
                ticks.push_back(v);
        }
    while (ticks.size() > ratioTicksMost) {
        std::vector<double> fewer;
        for (std::size_t i = 0; i < ticks.size(); ++i)
            if (i % 2 == 0 || std::fabs(ticks[i] - 1) < 1e-12)
                fewer.push_back(ticks[i]);
        if (fewer.size() == ticks.size())
            break;
        ticks = fewer;
    }
    return ticks.size() < ratioTicksLeast ? evenTicks(lo, hi) : ticks;
}

RatioAxis ratioAxis(const Comparison& c)
{
    RatioAxis axis;
    for (const CompareRow& r : c.rows)
        if (r.ratio > 0 && std::isfinite(r.ratio)) {
            axis.lo = std::min(axis.lo, r.ratio);
            axis.hi = std::max(axis.hi, r.ratio);
        }
    axis.lo = std::max(axis.lo / ratioMargin, 1 / ratioLimit);
    axis.hi = std::min(axis.hi * ratioMargin, ratioLimit);
    axis.ticks = ratioTicks(axis.lo, axis.hi);
    return axis;
}

std::vector<std::string> ratioNotes(const Comparison& c, const RatioAxis& axis)
{
    std::vector<std::string> notes = {
        "Filled: a clear difference (Mann-Whitney U, two-sided, alpha = " +
        tickLabel(significanceLevel, significanceLevel) +
        "); open: no clear difference; cross: too few passes to tell."};
    for (const CompareRow& r : c.rows)
        if (r.ratio > 0 && (r.ratio < axis.lo || r.ratio > axis.hi))
            notes.push_back(formatted("%s %s: B/A = %.4g, drawn at the edge of the axis",
                                      sizeLabel(r.row).c_str(),
                                      logformat::precisionName(r.precision), r.ratio));
    return notes;
}

std::string markOf(const CompareRow& r, double x, double y)
{
    const std::string tip = formatted("%s %s: B/A %.3f, p %s, %s", sizeLabel(r.row).c_str(),
                                      logformat::precisionName(r.precision), r.ratio,
                                      pValueText(r.test.p).c_str(), findingText(r.finding));
    if (r.finding == Finding::tooFew)
        return formatted(
            "<path class=\"mark\" data-finding=\"too-few\" d=\"M%.1f %.1f l8 8 "
            "m0 -8 l-8 8\" stroke=\"%s\" stroke-width=\"2\"><title>%s</title></path>\n",
            x - 4, y - 4, ratioColour, xml(tip).c_str());
    const bool clear = r.finding == Finding::faster || r.finding == Finding::slower;
    return formatted("<circle class=\"mark\" data-finding=\"%s\" cx=\"%.1f\" cy=\"%.1f\" "
                     "r=\"4.5\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2\"><title>%s</title>"
                     "</circle>\n",
                     clear ? "clear" : "unclear", x, y, clear ? ratioColour : "#ffffff",
                     ratioColour, xml(tip).c_str());
}

// The ratio of one precision against size, each point marked by its finding.
void drawRatios(std::string& out, const Comparison& c, const Frame& f, const RatioAxis& axis, int p)
{
    std::string d;
    std::string marks;
    bool open = false;
    for (const CompareRow& r : c.rows) {
        if (r.precision != p)
            continue;
        if (!(r.ratio > 0)) {
            open = false;
            continue;
        }
        const double x = f.xAt(r.row);
        const double y = axis.yAt(f, r.ratio);
        d += formatted("%s%.1f %.1f ", open ? "L" : "M", x, y);
        open = true;
        marks += markOf(r, x, y);
    }
    if (!d.empty())
        d.pop_back();
    out += formatted("<path class=\"series\" data-precision=\"%s\" d=\"%s\" fill=\"none\" "
                     "stroke=\"%s\" stroke-width=\"2.2\"%s/>\n",
                     logformat::precisionName(p), d.c_str(), ratioColour, p == DP ? dpDash : "");
    out += marks;
}

// A row per precision, with its geometric mean, right of the plot.
void drawLegend(std::string& out, const Comparison& c, const Frame& f)
{
    const double x = f.left + f.plotW + legendGap;
    for (int p = 0; p < logformat::precisions; ++p) {
        const double y = f.top + legendTop + legendRow * p;
        lineSample(out, x, y, ratioColour, p == DP);
        const double gm = c.geomean[static_cast<std::size_t>(p)];
        textLines(out, x + legendTextAt, y + sampleRaise,
                  {gm > 0 ? formatted("%s, geometric mean %.3f", logformat::precisionName(p), gm)
                          : std::string(logformat::precisionName(p))},
                  "legend");
    }
}

std::string sidesText(const Comparison& c)
{
    return "A: " + printable(c.selectorA) + " (" + counted(c.a.size(), "run", "runs") +
           "), B: " + printable(c.selectorB) + " (" + counted(c.b.size(), "run", "runs") +
           "); median over the passes; below 1: B faster.";
}

} // namespace

std::string formatCompareSvg(const Comparison& c, std::string_view source)
{
    const RatioAxis axis = ratioAxis(c);
    const double textW = chartWidth - 2 * chartMargin;
    std::vector<std::string> subtitle = wrapText("From " + printable(source) + ".", textW);
    for (std::string& line : wrapText(sidesText(c), textW))
        subtitle.push_back(std::move(line));
    std::vector<std::string> notes;
    for (const std::string& note : ratioNotes(c, axis))
        for (std::string& line : wrapText(note, textW))
            notes.push_back(std::move(line));
    Frame f;
    f.top = firstSubtitle + lineHeight * static_cast<double>(subtitle.size()) + plotGap;
    const double height =
        f.bottom() + belowPlot + lineHeight * static_cast<double>(notes.size()) + chartMargin;

    std::string out;
    beginSvg(out, chartWidth, std::ceil(height),
             "Time ratio B/A against size, from " + printable(source));
    out +=
        formatted("<text class=\"title\" x=\"%.0f\" y=\"%.0f\" font-size=\"%.0f\" "
                  "font-weight=\"bold\">Time of B over time of A against transform size</text>\n",
                  chartMargin, titleBaseline, titleSize);
    textLines(out, chartMargin, firstSubtitle, subtitle, "subtitle", " fill=\"#444444\"");
    sizeAxis(out, f);
    for (const double v : axis.ticks)
        yGridLine(out, f, axis.yAt(f, v), formatted("%g", v));
    out += formatted("<line class=\"parity\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" "
                     "stroke=\"#333333\" stroke-width=\"1.2\"/>\n",
                     f.left, axis.yAt(f, 1), f.left + f.plotW, axis.yAt(f, 1));
    yTitle(out, f, "B/A (log scale)");
    for (int p = 0; p < logformat::precisions; ++p)
        drawRatios(out, c, f, axis, p);
    drawLegend(out, c, f);
    textLines(out, chartMargin, f.bottom() + belowPlot + fontSize, notes, "note",
              " fill=\"#444444\"");
    return out + "</svg>\n";
}

} // namespace fftlog
