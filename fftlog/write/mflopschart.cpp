// The MFLOPS chart: one panel per machine, each with its own axis, so that a
// board at 100 MFLOPS reads as well as a desktop at 6000.  In a panel, one
// line per program and precision through the median over the machine's runs
// (a band from the slowest to the fastest where there are more); the
// colour tells the program, the dash the precision, in every panel alike.
#include "fftlog/stats.hpp"
#include "fftlog/text/textutil.hpp"
#include "fftlog/write/chart.hpp"
#include "fftlog/write/svg.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace fftlog {

namespace {

// Ten colours that a reader tells apart, one per program.
constexpr const char* palette[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
                                   "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};
constexpr std::size_t paletteSize = sizeof palette / sizeof palette[0];

constexpr std::size_t noteLimit = 5; // outliers named one by one
constexpr double headroom = 1.04;    // an axis ends this much above its largest point
constexpr int yTicks = 5;

// The measures of the chart, in px.
constexpr double titleBaseline = 30;
constexpr double firstSubtitle = 54; // the baseline of the first line under the title
constexpr double legendRow = 22;
constexpr double legendTextAt = sampleLength + 6; // from a sample to its text
constexpr double legendGap = 22;                  // between two entries of the legend
constexpr double cellRight = 30;                  // right of a plot, to the next panel
constexpr double captionGap = 8;                  // from a panel's caption to its plot
constexpr double rowGap = 12;                     // under a row of panels

// MFLOPS of the best pass of every run, size and precision, with the
// outliers marked.
struct Rates {
    // rate[entry][row][precision]; 0 where no pass counts
    std::vector<BySize<double>> rate;
    std::vector<BySize<bool>> outlier;
    std::vector<std::string> outliers; // named, in run order
};

using Family = std::pair<std::size_t, std::string>; // machine, program

// The median rate of each machine, program and precision over all its runs
// and sizes: what an outlier is measured against.
std::map<Family, std::array<double, logformat::precisions>> familyMedians(const RunSet& set,
                                                                          const Rates& x)
{
    std::map<Family, std::array<std::vector<double>, logformat::precisions>> values;
    for (std::size_t i = 0; i < set.entries.size(); ++i)
        for (const auto& row : x.rate[i])
            for (std::size_t p = 0; p < logformat::precisions; ++p)
                if (row[p] > 0)
                    values[{set.entries[i].machine, set.entries[i].run.program}][p].push_back(
                        row[p]);
    std::map<Family, std::array<double, logformat::precisions>> medians;
    for (auto& [key, v] : values)
        for (std::size_t p = 0; p < logformat::precisions; ++p)
            medians[key][p] = median(v[p]);
    return medians;
}

void markOutliers(const RunSet& set, Rates& x)
{
    const auto medians = familyMedians(set, x);
    std::size_t count = 0;
    for (std::size_t i = 0; i < set.entries.size(); ++i) {
        const Entry& e = set.entries[i];
        const auto& m = medians.at({e.machine, e.run.program});
        for (int r = 0; r < logformat::sizeCount; ++r)
            for (int p = 0; p < logformat::precisions; ++p) {
                const auto ur = static_cast<std::size_t>(r);
                const auto up = static_cast<std::size_t>(p);
                const double v = x.rate[i][ur][up];
                x.outlier[i][ur][up] = isOutlier(v, m[up]);
                if (x.outlier[i][ur][up] && ++count <= noteLimit)
                    x.outliers.push_back(formatted("run %d %s %s %s: %.4g MFLOPS (%.3f ms)", e.id,
                                                   e.run.program.c_str(), sizeLabel(r).c_str(),
                                                   logformat::precisionName(p), v,
                                                   e.figures.best[ur][up]));
            }
    }
    if (count > noteLimit)
        x.outliers.push_back("and " + std::to_string(count - noteLimit) + " more");
}

Rates ratesOf(const RunSet& set)
{
    Rates x;
    x.rate.resize(set.entries.size());
    x.outlier.resize(set.entries.size());
    for (std::size_t i = 0; i < set.entries.size(); ++i)
        for (std::size_t r = 0; r < logformat::sizeCount; ++r)
            for (std::size_t p = 0; p < logformat::precisions; ++p) {
                const double v = set.entries[i].figures.mflops[r][p];
                x.rate[i][r][p] = v > 0 && std::isfinite(v) ? v : 0;
            }
    markOutliers(set, x);
    return x;
}

// The programs in the order of their colours: basebench and blockbench
// first, so that they keep their colours in every chart; others as they come.
std::vector<std::string> programsOf(const RunSet& set)
{
    std::vector<std::string> programs = {"basebench", "blockbench"};
    for (const Entry& e : set.entries)
        if (std::find(programs.begin(), programs.end(), e.run.program) == programs.end())
            programs.push_back(e.run.program);
    return programs;
}

std::string colourOf(const std::vector<std::string>& programs, const std::string& program)
{
    const auto at = std::find(programs.begin(), programs.end(), program) - programs.begin();
    return palette[static_cast<std::size_t>(at) % paletteSize];
}

// The runs of one program on one machine.
struct Line {
    std::string program;
    std::vector<std::size_t> members; // indices into set.entries
    std::vector<int> bad;             // the numbers of its runs with checks BAD
};

struct Panel {
    std::size_t machine = 0;
    std::vector<Line> lines;
    std::size_t runs = 0;
    double top = 0; // the largest point plotted
};

struct Panels {
    std::vector<Panel> shown; // in the order of the machines
    std::size_t hiddenMachines = 0;
    std::size_t hiddenRuns = 0;
};

void addToPanel(Panel& panel, const RunSet& set, const Rates& rates, std::size_t i)
{
    const Entry& e = set.entries[i];
    auto line = std::find_if(panel.lines.begin(), panel.lines.end(),
                             [&](const Line& l) { return l.program == e.run.program; });
    if (line == panel.lines.end())
        line = panel.lines.insert(line, Line{e.run.program, {}, {}});
    line->members.push_back(i);
    if (!e.figures.verdict.ok)
        line->bad.push_back(e.id);
    panel.machine = e.machine;
    ++panel.runs;
    for (std::size_t r = 0; r < logformat::sizeCount; ++r)
        for (std::size_t p = 0; p < logformat::precisions; ++p)
            if (!rates.outlier[i][r][p])
                panel.top = std::max(panel.top, rates.rate[i][r][p]);
}

// A panel per machine, its lines in the order of the programs' colours;
// at most chartPanelLimit, those with the most runs.
Panels panelsOf(const RunSet& set, const Rates& rates, const std::vector<std::string>& programs)
{
    std::vector<Panel> all(set.machines.size());
    for (std::size_t i = 0; i < set.entries.size(); ++i)
        addToPanel(all[set.entries[i].machine], set, rates, i);
    const auto rank = [&](const Line& line) {
        return std::find(programs.begin(), programs.end(), line.program) - programs.begin();
    };
    for (Panel& panel : all)
        std::stable_sort(panel.lines.begin(), panel.lines.end(),
                         [&](const Line& a, const Line& b) { return rank(a) < rank(b); });
    all.erase(std::remove_if(all.begin(), all.end(), [](const Panel& p) { return p.runs == 0; }),
              all.end());
    std::stable_sort(all.begin(), all.end(),
                     [](const Panel& a, const Panel& b) { return a.runs > b.runs; });
    Panels panels;
    for (std::size_t k = 0; k < all.size(); ++k) {
        if (k < chartPanelLimit) {
            panels.shown.push_back(all[k]);
            continue;
        }
        ++panels.hiddenMachines;
        panels.hiddenRuns += all[k].runs;
    }
    std::sort(panels.shown.begin(), panels.shown.end(),
              [](const Panel& a, const Panel& b) { return a.machine < b.machine; });
    return panels;
}

// The points of a line in one precision: at each size with a rate, the
// median over its runs and the slowest and fastest.
struct Point {
    int row = 0;
    double mid = 0;
    double lo = 0;
    double hi = 0;
};

std::vector<Point> pointsOf(const Rates& rates, const Line& line, int p)
{
    std::vector<Point> points;
    for (int r = 0; r < logformat::sizeCount; ++r) {
        std::vector<double> v;
        for (const std::size_t i : line.members) {
            const auto ur = static_cast<std::size_t>(r);
            const auto up = static_cast<std::size_t>(p);
            if (rates.rate[i][ur][up] > 0 && !rates.outlier[i][ur][up])
                v.push_back(rates.rate[i][ur][up]);
        }
        if (!v.empty())
            points.push_back({r, median(v), *std::min_element(v.begin(), v.end()),
                              *std::max_element(v.begin(), v.end())});
    }
    return points;
}

// The median at the largest size of a panel's line for `program`; 0 where
// there is none.
double lastMedian(const Rates& rates, const Panel& panel, const char* program, int p)
{
    for (const Line& line : panel.lines)
        if (line.program == program) {
            const std::vector<Point> points = pointsOf(rates, line, p);
            if (!points.empty() && points.back().row == logformat::lastRow)
                return points.back().mid;
        }
    return 0;
}

// What blocking wins on a machine with runs of both programs: the ratio of
// the medians that the lines plot, at the largest size.
std::string gainText(const Rates& rates, const Panel& panel)
{
    double gain[logformat::precisions] = {};
    for (int p = 0; p < logformat::precisions; ++p) {
        const double base = lastMedian(rates, panel, "basebench", p);
        const double block = lastMedian(rates, panel, "blockbench", p);
        if (!(base > 0 && block > 0))
            return {};
        gain[p] = block / base;
    }
    return formatted("blockbench / basebench at %s (medians): SP %.2fx, DP %.2fx",
                     sizeLabel(logformat::lastRow).c_str(), gain[SP], gain[DP]);
}

// The lines of text above a panel, wrapped to its width.
struct CaptionLine {
    std::string text;
    const char* cls;
    const char* attributes;
};

std::vector<CaptionLine> captionOf(const RunSet& set, const Rates& rates, const Panel& panel,
                                   double width)
{
    std::vector<CaptionLine> caption;
    const auto add = [&](const std::string& text, const char* cls, const char* attributes,
                         bool bold) {
        for (const std::string& line : wrapText(text, width, fontSize, bold))
            caption.push_back({line, cls, attributes});
    };
    const Machine& m = set.machines[panel.machine];
    add(m.label + ": " + printable(m.cpu), "panel-title", " font-weight=\"bold\"", true);
    std::string runs;
    std::vector<std::string> bad;
    for (const Line& line : panel.lines) {
        const std::string flags = conditionsOf(set, line.members);
        runs += (runs.empty() ? "" : ", ") + line.program + " " +
                counted(line.members.size(), "run", "runs") +
                (flags.empty() ? "" : " (" + flags + ")");
        for (const int id : line.bad)
            bad.push_back(std::to_string(id));
    }
    add(runs, "panel-runs", " fill=\"#444444\"", false);
    if (!bad.empty()) {
        std::string ids;
        for (const std::string& id : bad)
            ids += (ids.empty() ? "" : ", ") + id;
        add("checks BAD in run " + ids, "bad", " fill=\"#c00000\" font-weight=\"bold\"", true);
    }
    if (const std::string gain = gainText(rates, panel); !gain.empty())
        add(gain, "gain", " fill=\"#444444\"", false);
    return caption;
}

// The grid of panels: columns and plot sizes by how many there are.
struct Grid {
    std::size_t columns = 1;
    double plotW = 640;
    double plotH = 400;
    double cellW() const { return Frame{}.left + plotW + cellRight; }
};

Grid gridOf(std::size_t panels)
{
    if (panels <= 1)
        return {1, 640, 400};
    if (panels == 2 || panels == 4)
        return {2, 440, 250};
    return {3, 340, 220};
}

// A panel's y axis: from 0 to a round value just above its largest point.
struct Axis {
    double top = 1;
    double step = 1;
};

Axis axisOf(double largest)
{
    const double top = largest > 0 ? largest : 1;
    Axis a;
    a.step = niceStep(top * headroom, yTicks);
    a.top = std::ceil(top * headroom / a.step) * a.step;
    return a;
}

struct Plot {
    Frame frame;
    Axis axis;
    double yAt(double v) const { return frame.bottom() - frame.plotH * v / axis.top; }
};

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
    textLines(body, chartMargin, y + fontSize, notes, "note", " fill=\"#444444\"");
    const double height = y + lineHeight * static_cast<double>(notes.size()) + chartMargin;
    std::string out;
    beginSvg(out, width, std::ceil(height), "FFT speed against size, from " + printable(source));
    return out + body + "</svg>\n";
}

} // namespace fftlog
