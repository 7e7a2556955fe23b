// The MFLOPS chart: one panel per machine, each with its own axis, so that a
// board at 100 MFLOPS reads as well as a desktop at 6000.  In a panel, one
// line per program and precision through the median over the machine's runs
// (a band from the slowest to the fastest where there are more); the
// colour tells the program, the dash the precision, in every panel alike.
// The drawing: what it draws is worked out by the rates (rates.*), the
// panels (panels.*), their captions (caption.*) and the geometry
// (geometry.*).
#include "fftlog/chart/caption.hpp"
#include "fftlog/chart/charts.hpp"
#include "fftlog/chart/geometry.hpp"
#include "fftlog/chart/panels.hpp"
#include "fftlog/chart/rates.hpp"
#include "fftlog/chart/svg.hpp"
#include "fftlog/text/textutil.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace fftlog {

namespace {

using namespace mflopschart;

// Ten colours that a reader tells apart, one per program.
constexpr const char* palette[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
                                   "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};
constexpr std::size_t paletteSize = sizeof palette / sizeof palette[0];

// The measures of the chart, in px.
constexpr double titleBaseline = 30;
constexpr double firstSubtitle = 54; // the baseline of the first line under the title
constexpr double legendRow = 22;
constexpr double legendTextAt = sampleLength + 6; // from a sample to its text
constexpr double legendGap = 22;                  // between two entries of the legend
constexpr double captionGap = 8;                  // from a panel's caption to its plot
constexpr double rowGap = 12;                     // under a row of panels

std::string colourOf(const std::vector<std::string>& programs, const std::string& program)
{
    const auto at = std::find(programs.begin(), programs.end(), program) - programs.begin();
    return palette[static_cast<std::size_t>(at) % paletteSize];
}

std::string pathOf(const Plot& plot, const std::vector<Point>& points)
{
    std::string d;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const bool joined = k > 0 && points[k].row == points[k - 1].row + 1;
        d += formatted("%s%.1f %.1f ", joined ? "L" : "M", plot.frame.xAt(points[k].row),
                       plot.yAt(points[k].mid));
    }
    if (!d.empty())
        d.pop_back();
    return d;
}

void drawBand(std::string& out, const Plot& plot, const std::vector<Point>& points,
              const std::string& colour, int p)
{
    std::string corners;
    for (const Point& q : points)
        corners += formatted("%.1f,%.1f ", plot.frame.xAt(q.row), plot.yAt(q.lo));
    for (auto q = points.rbegin(); q != points.rend(); ++q)
        corners += formatted("%.1f,%.1f ", plot.frame.xAt(q->row), plot.yAt(q->hi));
    corners.pop_back();
    out += formatted("<polygon class=\"band\" points=\"%s\" fill=\"%s\" fill-opacity=\"%s\" "
                     "stroke=\"none\"/>\n",
                     corners.c_str(), colour.c_str(), p == SP ? "0.18" : "0.10");
}

// A mark at each point, whose tooltip gives the figures.
void drawMarks(std::string& out, const RunSet& set, const Plot& plot, const Line& line,
               const std::vector<Point>& points, const std::string& colour, int p)
{
    out += "<g fill=\"" + colour + "\">\n";
    for (const Point& q : points) {
        const auto ur = static_cast<std::size_t>(q.row);
        const std::string what =
            line.members.size() == 1
                ? formatted(
                      "%.3f ms, %.1f MFLOPS",
                      set.entries[line.members[0]].figures.best[ur][static_cast<std::size_t>(p)],
                      q.mid)
                : formatted("median %.1f MFLOPS over %zu runs (%.1f to %.1f)", q.mid,
                            line.members.size(), q.lo, q.hi);
        out += formatted("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3\"><title>%s %s %s: %s</title>"
                         "</circle>\n",
                         plot.frame.xAt(q.row), plot.yAt(q.mid), xml(line.program).c_str(),
                         logformat::precisionName(p), sizeLabel(q.row).c_str(), what.c_str());
    }
    out += "</g>\n";
}

void drawLine(std::string& out, const RunSet& set, const Plot& plot, const Line& line,
              const std::vector<Point>& points, const std::string& colour, int p)
{
    if (line.members.size() > 1 && points.size() >= 2)
        drawBand(out, plot, points, colour, p);
    const std::string& machine = set.machines[set.entries[line.members[0]].machine].label;
    out += formatted("<path class=\"series\" data-machine=\"%s\" data-program=\"%s\" "
                     "data-precision=\"%s\" d=\"%s\" fill=\"none\" stroke=\"%s\" "
                     "stroke-width=\"2.2\"%s><title>%s %s %s</title></path>\n",
                     xml(machine).c_str(), xml(line.program).c_str(), logformat::precisionName(p),
                     pathOf(plot, points).c_str(), colour.c_str(), p == DP ? dpDash : "",
                     xml(machine).c_str(), xml(line.program).c_str(), logformat::precisionName(p));
    drawMarks(out, set, plot, line, points, colour, p);
}

void drawPanel(std::string& out, const RunSet& set, const Rates& rates, const Panel& panel,
               const Plot& plot, const std::vector<std::string>& programs)
{
    sizeAxis(out, plot.frame);
    for (double v = 0; v <= plot.axis.top + plot.axis.step / 2; v += plot.axis.step)
        yGridLine(out, plot.frame, plot.yAt(v), tickLabel(v, plot.axis.step));
    yTitle(out, plot.frame, "MFLOPS");
    for (const Line& line : panel.lines)
        for (int p = 0; p < logformat::precisions; ++p)
            drawLine(out, set, plot, line, pointsOf(rates, line, p),
                     colourOf(programs, line.program), p);
}

std::vector<std::string> chartNotes(const Rates& rates, const Panels& panels)
{
    std::vector<std::string> notes;
    if (!rates.outliers.empty()) {
        notes.push_back("Outliers, more than " + tickLabel(outlierFactor, 1) +
                        " times the median of their machine, program and precision, are not "
                        "plotted:");
        for (const std::string& o : rates.outliers)
            notes.push_back("  " + o);
    }
    if (panels.hiddenMachines > 0)
        notes.push_back(counted(panels.hiddenMachines, "more machine", "more machines") + " (" +
                        counted(panels.hiddenRuns, "run", "runs") +
                        ") not drawn; select fewer logs to see them.");
    return notes;
}

std::vector<std::string> wrapped(const std::vector<std::string>& lines, double width)
{
    std::vector<std::string> out;
    for (const std::string& line : lines)
        for (std::string& part : wrapText(line, width))
            out.push_back(std::move(part));
    return out;
}

// The legend: the colour of each program drawn, then the dash of each
// precision, in rows as wide as the chart.
struct LegendEntry {
    std::string colour;
    bool dashed = false;
    std::string text;
};

std::vector<LegendEntry> legendOf(const Panels& panels, const std::vector<std::string>& programs)
{
    std::vector<LegendEntry> entries;
    for (const std::string& program : programs) {
        bool drawn = false;
        for (const Panel& panel : panels.shown)
            for (const Line& line : panel.lines)
                drawn = drawn || line.program == program;
        if (drawn)
            entries.push_back({colourOf(programs, program), false, printable(program)});
    }
    entries.push_back({"#555555", false, "SP"});
    entries.push_back({"#555555", true, "DP"});
    return entries;
}

// Draws the legend from baseline `y` on; returns the baseline after it.
double drawLegend(std::string& out, const std::vector<LegendEntry>& entries, double y, double width)
{
    double x = chartMargin;
    for (const LegendEntry& e : entries) {
        const double w = legendTextAt + pixelWidth(printable(e.text));
        if (x > chartMargin && x + w > chartMargin + width) {
            x = chartMargin;
            y += legendRow;
        }
        lineSample(out, x, y - sampleRaise, e.colour, e.dashed);
        textLines(out, x + legendTextAt, y, {e.text}, "legend");
        x += w + legendGap;
    }
    return y + legendRow;
}

// The title, what the chart shows and the legend; returns where the panels
// begin.
double drawHeading(std::string& out, std::string_view source,
                   const std::vector<LegendEntry>& legend, double width)
{
    out += formatted("<text class=\"title\" x=\"%.0f\" y=\"%.0f\" font-size=\"%.0f\" "
                     "font-weight=\"bold\">FFT speed against transform size</text>\n",
                     chartMargin, titleBaseline, titleSize);
    const std::vector<std::string> subtitle = wrapped(
        {"From " + printable(source) + ".",
         "MFLOPS = 5 n log2 n / time in \u00b5s, of the best of " +
             std::to_string(logformat::passes) +
             " passes. One panel per machine, each on its own scale; a line per program and "
             "precision through the median over the machine's runs, shaded from the slowest to "
             "the fastest where there are more."},
        width);
    textLines(out, chartMargin, firstSubtitle, subtitle, "subtitle", " fill=\"#444444\"");
    return drawLegend(out, legend,
                      firstSubtitle + lineHeight * static_cast<double>(subtitle.size()) + 8, width);
}

// One row of panels from `y` on; returns where the next row begins.
double drawRow(std::string& out, const RunSet& set, const Rates& rates,
               const std::vector<const Panel*>& row, const std::vector<std::string>& programs,
               const Grid& grid, double y)
{
    std::vector<std::vector<CaptionLine>> captions;
    std::size_t deepest = 0;
    for (const Panel* panel : row) {
        captions.push_back(captionOf(set, rates, *panel, grid.plotW));
        deepest = std::max(deepest, captions.back().size());
    }
    Plot plot;
    plot.frame.plotW = grid.plotW;
    plot.frame.plotH = grid.plotH;
    plot.frame.top = y + lineHeight * static_cast<double>(deepest) + captionGap;
    for (std::size_t k = 0; k < row.size(); ++k) {
        plot.frame.left = Frame{}.left + grid.cellW() * static_cast<double>(k);
        for (std::size_t i = 0; i < captions[k].size(); ++i)
            textLines(out, plot.frame.left, y + fontSize + lineHeight * static_cast<double>(i),
                      {captions[k][i].text}, captions[k][i].cls, captions[k][i].attributes);
        plot.axis = axisOf(row[k]->top);
        drawPanel(out, set, rates, *row[k], plot, programs);
    }
    return plot.frame.bottom() + belowPlot + rowGap;
}

} // namespace

std::string formatSvg(const RunSet& set, std::string_view source)
{
    const Rates rates = ratesOf(set);
    const std::vector<std::string> programs = programsOf(set);
    const Panels panels = panelsOf(set, rates, programs);
    const Grid grid = gridOf(panels.shown.size());
    const double width = static_cast<double>(grid.columns) * grid.cellW();
    const double textW = width - 2 * chartMargin;
    std::string body;
    double y = drawHeading(body, source, legendOf(panels, programs), textW);
    for (std::size_t k = 0; k < panels.shown.size(); k += grid.columns) {
        std::vector<const Panel*> row;
        for (std::size_t j = k; j < std::min(k + grid.columns, panels.shown.size()); ++j)
            row.push_back(&panels.shown[j]);
        y = drawRow(body, set, rates, row, programs, grid, y);
    }
    const std::vector<std::string> notes = wrapped(chartNotes(rates, panels), textW);
    return wholeSvg(std::move(body), y, notes, width,
                    "FFT speed against size, from " + printable(source));
}

} // namespace fftlog
