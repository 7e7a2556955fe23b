// SVG charts of fixed size, whatever the number of runs: the legend and the
// notes are bounded, and the y axis comes from figures that one wild time
// cannot move.
#include "fftlog/write/chart.hpp"
#include "support/logformat.hpp"

#include "fftlog/stats.hpp"
#include "fftlog/text/textutil.hpp"
#include "fftlog/write/writer.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace fftlog {

namespace {

// Ten colours that a reader tells apart; no two series of a chart share one.
constexpr const char* palette[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
                                   "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};
constexpr std::size_t paletteSize = sizeof palette / sizeof palette[0];
static_assert(chartRunLimit <= paletteSize && chartGroupLimit <= paletteSize,
              "every line of a chart has a colour of its own");

constexpr std::size_t noteLimit = 5; // outliers named one by one
constexpr std::size_t legendCpu = 32;

// A round step for about `ticks` intervals up to `top`.
double niceStep(double top, int ticks)
{
    const double raw = top / ticks;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 2.5, 5.0})
        if (m * mag >= raw)
            return m * mag;
    return 10 * mag;
}

std::string number(double v, double step)
{
    std::string s;
    int decimals = 0;
    while (decimals < 6 && std::fabs(step * std::pow(10.0, decimals) -
                                     std::round(step * std::pow(10.0, decimals))) > 1e-9)
        ++decimals;
    s += formatted("%.*f", decimals, v);
    return s;
}

// The chart's measures, in px.
constexpr double titleBand = 72;      // from the top to the plot: title and subtitle
constexpr double gainLineHeight = 16; // each line on what blocking wins, above the plot
constexpr double firstGainLine = 66;  // the baseline of the first of them
constexpr double minChartWidth = 1020;
constexpr double legendGap = 40; // from the plot to the legend
constexpr double legendRowHeight = 20;
constexpr double legendTextAt = 36;          // from the legend's line sample to its text
constexpr double legendCharWidth = 7.5;      // a legend character, at the chart's font size
constexpr std::size_t legendFixedChars = 16; // " SP", "checks BAD" and the gaps
constexpr double margin = 20;                // right of the legend, under it
constexpr double notesFromBottom = 80;       // the axis title and the first note under the plot
constexpr double noteLineHeight = 18;
constexpr double headroom = 1.04; // the y axis ends this much above the largest point
constexpr int yTicks = 6;

// The frame of a chart: plot area, size axis, titles.
struct Frame {
    double left = 80;
    double top = titleBand;
    double plotW = 560;
    double plotH = 400;
    double bottom() const { return top + plotH; }
    double xAt(int row) const { return left + plotW * row / (logformat::sizeCount - 1); }
};

void begin(std::string& out, double width, double height, const std::string& title)
{
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += formatted(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
        "viewBox=\"0 0 %.0f %.0f\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\" "
        "font-size=\"13\">\n",
        width, height, width, height);
    out += "<title>" + xml(title) + "</title>\n";
    out += formatted("<rect width=\"%.0f\" height=\"%.0f\" fill=\"#ffffff\"/>\n", width, height);
}

// `subtitleXml` is XML text already.
void heading(std::string& out, const Frame& f, const std::string& title,
             const std::string& subtitleXml)
{
    out += formatted("<text x=\"%.0f\" y=\"28\" font-size=\"18\" font-weight=\"bold\">%s</text>\n",
                     f.left, xml(title).c_str());
    out += formatted("<text x=\"%.0f\" y=\"48\" fill=\"#444444\">%s</text>\n", f.left,
                     subtitleXml.c_str());
}

// Vertical grid lines, the box and the size labels.
void sizeAxis(std::string& out, const Frame& f)
{
    out += "<g stroke=\"#dddddd\" stroke-width=\"1\">\n";
    for (int r = 0; r < logformat::sizeCount; ++r)
        out += formatted("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", f.xAt(r),
                         f.top, f.xAt(r), f.bottom());
    out += "</g>\n";
    out += formatted("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
                     "stroke=\"#333333\"/>\n",
                     f.left, f.top, f.plotW, f.plotH);
    for (int r = 0; r < logformat::sizeCount; ++r)
        out += formatted(
            "<text class=\"xtick\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>\n",
            f.xAt(r), f.bottom() + 20, sizeLabel(r).c_str());
    out += formatted(
        "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">transform size in complex points "
        "(log2 scale)</text>\n",
        f.left + f.plotW / 2, f.bottom() + 46);
}

void yTitle(std::string& out, const Frame& f, const char* title)
{
    out +=
        formatted("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" transform=\"rotate(-90 %.1f "
                  "%.1f)\">%s</text>\n",
                  f.left - 56, f.top + f.plotH / 2, f.left - 56, f.top + f.plotH / 2, title);
}

void yGridLine(std::string& out, const Frame& f, double y, const std::string& label)
{
    out += formatted("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#dddddd\"/>\n"
                     "<text class=\"ytick\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n",
                     f.left, y, f.left + f.plotW, y, f.left - 8, y + 4, label.c_str());
}

void notes(std::string& out, const Frame& f, const std::vector<std::string>& lines)
{
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += formatted("<text class=\"note\" x=\"%.0f\" y=\"%.0f\" fill=\"#444444\">%s</text>\n",
                         f.left, f.bottom() + 74 + 18.0 * static_cast<double>(i),
                         xml(lines[i]).c_str());
}

void legendLine(std::string& out, double x, double y, const char* colour, bool dashed)
{
    out += formatted("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
                     "stroke-width=\"2.2\"%s/>\n",
                     x, y, x + 28, y, colour, dashed ? " stroke-dasharray=\"8 5\"" : "");
}

// MFLOPS of the best pass of every run, size and precision, with the
// outliers marked.
struct Rates {
    // rate[entry][row][precision]; 0 where no pass counts
    std::vector<std::array<std::array<double, logformat::precisions>, logformat::sizeCount>> rate;
    std::vector<std::array<std::array<bool, logformat::precisions>, logformat::sizeCount>> outlier;
    std::vector<std::string> outliers; // named, in run order
    double top = 0;                    // the largest value plotted
};

Rates ratesOf(const RunSet& set)
{
    Rates x;
    x.rate.resize(set.entries.size());
    x.outlier.resize(set.entries.size());
    std::map<std::pair<std::size_t, std::string>,
             std::array<std::vector<double>, logformat::precisions>>
        family;
    for (std::size_t i = 0; i < set.entries.size(); ++i) {
        const Entry& e = set.entries[i];
        auto& values = family[{e.machine, e.run.program}];
        for (int r = 0; r < logformat::sizeCount; ++r)
            for (int p = 0; p < logformat::precisions; ++p) {
                const double v =
                    e.figures.mflops[static_cast<std::size_t>(r)][static_cast<std::size_t>(p)];
                const bool ok = v > 0 && std::isfinite(v);
                x.rate[i][static_cast<std::size_t>(r)][static_cast<std::size_t>(p)] = ok ? v : 0;
                if (ok)
                    values[static_cast<std::size_t>(p)].push_back(v);
            }
    }
    std::map<std::pair<std::size_t, std::string>, std::array<double, logformat::precisions>>
        medians;
    for (auto& [key, values] : family)
        for (int p = 0; p < logformat::precisions; ++p)
            medians[key][static_cast<std::size_t>(p)] = median(values[static_cast<std::size_t>(p)]);
    std::size_t count = 0;
    for (std::size_t i = 0; i < set.entries.size(); ++i) {
        const Entry& e = set.entries[i];
        const auto& m = medians[{e.machine, e.run.program}];
        for (int r = 0; r < logformat::sizeCount; ++r)
            for (int p = 0; p < logformat::precisions; ++p) {
                const auto ur = static_cast<std::size_t>(r);
                const auto up = static_cast<std::size_t>(p);
                const double v = x.rate[i][ur][up];
                const bool wild = isOutlier(v, m[up]);
                x.outlier[i][ur][up] = wild;
                if (!wild) {
                    x.top = std::max(x.top, v);
                    continue;
                }
                if (++count <= noteLimit) {
                    std::string s;
                    s += formatted("run %d %s %s %s: %.4g MFLOPS (%.3f ms)", e.id,
                                   e.run.program.c_str(), sizeLabel(r).c_str(),
                                   logformat::precisionName(p), v, e.figures.best[ur][up]);
                    x.outliers.push_back(s);
                }
            }
    }
    if (count > noteLimit)
        x.outliers.push_back("and " + std::to_string(count - noteLimit) + " more");
    return x;
}

// What blocking wins: per machine with runs of both programs, the best
// blockbench MFLOPS at 1024K over the best basebench MFLOPS.
std::vector<std::string> blockingGains(const RunSet& set, const Rates& rates)
{
    struct Best {
        double base[logformat::precisions] = {};
        double block[logformat::precisions] = {};
    };
    std::vector<Best> best(set.machines.size());
    for (std::size_t i = 0; i < set.entries.size(); ++i) {
        const Entry& e = set.entries[i];
        if (e.run.program != "basebench" && e.run.program != "blockbench")
            continue;
        for (int p = 0; p < logformat::precisions; ++p) {
            const auto up = static_cast<std::size_t>(p);
            if (rates.outlier[i][logformat::lastRow][up])
                continue;
            double& slot =
                e.run.program == "basebench" ? best[e.machine].base[p] : best[e.machine].block[p];
            slot = std::max(slot, rates.rate[i][logformat::lastRow][up]);
        }
    }
    std::vector<std::string> lines;
    for (std::size_t m = 0; m < set.machines.size() && lines.size() < 3; ++m) {
        const Best& b = best[m];
        if (!(b.base[SP] > 0 && b.base[DP] > 0 && b.block[SP] > 0 && b.block[DP] > 0))
            continue;
        std::string s;
        s += formatted("blockbench over basebench at %s on %s %s: SP %.2fx, DP %.2fx",
                       sizeLabel(logformat::lastRow).c_str(), set.machines[m].label.c_str(),
                       clip(set.machines[m].cpu, 40).c_str(), b.block[SP] / b.base[SP],
                       b.block[DP] / b.base[DP]);
        lines.push_back(s);
    }
    return lines;
}

std::string sourceText(std::string_view source) { return clip(printable(source), 90); }

// " (slow clock, busy)" after a legend label whose runs' reports name
// conditions; nothing after the others.
std::string conditionsLabel(const RunSet& set, const std::vector<std::size_t>& members)
{
    const std::string flags = conditionsOf(set, members);
    return flags.empty() ? "" : " (" + flags + ")";
}

// The lines drawn: one per run, or one per machine and program group.
struct Series {
    std::string name;
    std::string cpu;
    std::vector<std::size_t> members; // indices into set.entries
    bool bad = false;
    int run = 0; // per-run lines: the run's number
};

struct Lines {
    bool perRun = true;
    std::vector<Series> series;
    std::size_t hiddenRuns = 0; // in the groups beyond chartGroupLimit
    std::size_t hiddenGroups = 0;
};

Lines perRunLines(const RunSet& set)
{
    Lines lines;
    for (std::size_t i = 0; i < set.entries.size(); ++i) {
        const Entry& e = set.entries[i];
        lines.series.push_back(
            {"run " + std::to_string(e.id) + " " + e.run.program + conditionsLabel(set, {i}),
             set.machines[e.machine].cpu,
             {i},
             !e.figures.verdict.ok,
             e.id});
    }
    return lines;
}

// One line per machine and program, those with the most runs first.
Lines groupLines(const RunSet& set)
{
    Lines lines;
    lines.perRun = false;
    std::vector<std::pair<std::size_t, std::string>> keys;
    std::map<std::pair<std::size_t, std::string>, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < set.entries.size(); ++i) {
        const std::pair<std::size_t, std::string> key{set.entries[i].machine,
                                                      set.entries[i].run.program};
        auto& members = groups[key];
        if (members.empty())
            keys.push_back(key);
        members.push_back(i);
    }
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& x, const auto& y) {
        return groups[x].size() > groups[y].size();
    });
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const auto& members = groups[keys[k]];
        if (k >= chartGroupLimit) {
            ++lines.hiddenGroups;
            lines.hiddenRuns += members.size();
            continue;
        }
        Series s;
        s.name = set.machines[keys[k].first].label + " " + keys[k].second + ", " +
                 std::to_string(members.size()) + " runs";
        s.cpu = set.machines[keys[k].first].cpu;
        s.members = members;
        for (const std::size_t i : members)
            s.bad = s.bad || !set.entries[i].figures.verdict.ok;
        s.name += conditionsLabel(set, members);
        lines.series.push_back(std::move(s));
    }
    return lines;
}

std::vector<std::string> chartNotes(const Rates& rates, const Lines& lines)
{
    std::vector<std::string> noteLines;
    if (!rates.outliers.empty()) {
        noteLines.push_back("Outliers, more than " + number(outlierFactor, 1) +
                            " times the median of their machine, program and precision, are "
                            "not plotted:");
        for (const std::string& o : rates.outliers)
            noteLines.push_back("  " + o);
    }
    if (lines.hiddenGroups > 0)
        noteLines.push_back(std::to_string(lines.hiddenGroups) +
                            " more machine and program groups (" +
                            std::to_string(lines.hiddenRuns) +
                            " runs) are not drawn; select fewer logs to see them.");
    return noteLines;
}

// The chart's layout, worked out before anything is drawn.
struct Layout {
    Frame frame;
    double legendX = 0;
    double legendY = 0;
    double width = 0;
    double height = 0;
    double yTop = 0; // MFLOPS at the top of the axis
    double yStep = 0;
    double yAt(double v) const { return frame.bottom() - frame.plotH * v / yTop; }
};

Layout layoutOf(const Lines& lines, std::size_t gains, std::size_t notes, double top)
{
    Layout l;
    l.frame.top = titleBand + gainLineHeight * static_cast<double>(gains);
    l.legendX = l.frame.left + l.frame.plotW + legendGap;
    l.legendY = l.frame.top + 8;
    std::size_t legendChars = 0;
    for (const Series& s : lines.series)
        legendChars =
            std::max(legendChars, s.name.size() + legendFixedChars + clip(s.cpu, legendCpu).size());
    const std::size_t legendRows =
        lines.perRun ? lines.series.size() * logformat::precisions : lines.series.size() + 1;
    l.width =
        std::max(minChartWidth, l.legendX + legendTextAt +
                                    legendCharWidth * static_cast<double>(legendChars) + margin);
    l.height =
        std::max(l.frame.bottom() + notesFromBottom + noteLineHeight * static_cast<double>(notes),
                 l.legendY + legendRowHeight * static_cast<double>(legendRows) + margin);
    const double largest = top > 0 ? top : 1;
    l.yStep = niceStep(largest * headroom, yTicks);
    l.yTop = std::ceil(largest * headroom / l.yStep) * l.yStep;
    return l;
}

// One series in one precision: its line through the medians of its members
// at each size, with a band from the smallest to the largest (groups) or a
// mark with the time at each point (runs).
void drawSeries(std::string& out, const RunSet& set, const Rates& rates, const Lines& lines,
                const Layout& l, std::size_t k, int p)
{
    const Series& s = lines.series[k];
    const Frame& f = l.frame;
    const char* colour = palette[k];
    const auto up = static_cast<std::size_t>(p);
    const char* dash = p == DP ? " stroke-dasharray=\"8 5\"" : "";
    const std::string name = s.name + " " + logformat::precisionName(p);
    std::string d;
    std::string marks;
    std::vector<std::pair<double, double>> band; // x, lo / hi
    std::vector<std::pair<double, double>> upper;
    bool open = false;
    for (int r = 0; r < logformat::sizeCount; ++r) {
        const auto ur = static_cast<std::size_t>(r);
        std::vector<double> v;
        for (const std::size_t i : s.members)
            if (rates.rate[i][ur][up] > 0 && !rates.outlier[i][ur][up])
                v.push_back(rates.rate[i][ur][up]);
        if (v.empty()) {
            open = false;
            continue;
        }
        const double mid = median(v);
        d += formatted("%s%.1f %.1f ", open ? "L" : "M", f.xAt(r), l.yAt(mid));
        open = true;
        if (lines.perRun) {
            marks += formatted("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3\"><title>%s %s: %.3f ms, "
                               "%.1f MFLOPS</title></circle>\n",
                               f.xAt(r), l.yAt(mid), xml(name).c_str(), sizeLabel(r).c_str(),
                               set.entries[s.members[0]].figures.best[ur][up], mid);
        } else {
            band.emplace_back(f.xAt(r), l.yAt(*std::min_element(v.begin(), v.end())));
            upper.emplace_back(f.xAt(r), l.yAt(*std::max_element(v.begin(), v.end())));
        }
    }
    if (!d.empty())
        d.pop_back();
    if (band.size() >= 2) {
        std::string points;
        for (const auto& [x, y] : band)
            points += formatted("%.1f,%.1f ", x, y);
        for (auto it = upper.rbegin(); it != upper.rend(); ++it)
            points += formatted("%.1f,%.1f ", it->first, it->second);
        points.pop_back();
        out += formatted("<polygon class=\"band\" points=\"%s\" fill=\"%s\" fill-opacity=\"%s\" "
                         "stroke=\"none\"/>\n",
                         points.c_str(), colour, p == SP ? "0.18" : "0.10");
    }
    out += formatted("<path class=\"series\" data-precision=\"%s\"", logformat::precisionName(p));
    if (lines.perRun)
        out += formatted(" data-run=\"%d\"", s.run);
    out +=
        formatted(" d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"2.2\"%s><title>%s</title>"
                  "</path>\n",
                  d.c_str(), colour, dash, xml(name).c_str());
    if (!marks.empty()) {
        out += formatted("<g fill=\"%s\">\n", colour);
        out += marks + "</g>\n";
    }
}

// Per run a row for each precision; per group one row with both line
// styles, and a row saying what the band is.
void drawLegend(std::string& out, const Lines& lines, const Layout& l)
{
    const auto badMark = [](bool bad) {
        return bad ? std::string("<tspan dx=\"10\" font-weight=\"bold\">checks BAD</tspan>") : "";
    };
    std::size_t row = 0;
    for (std::size_t k = 0; k < lines.series.size(); ++k) {
        const Series& s = lines.series[k];
        const int precisions = lines.perRun ? logformat::precisions : 1;
        for (int p = 0; p < precisions; ++p, ++row) {
            const double y = l.legendY + legendRowHeight * static_cast<double>(row);
            const std::string name =
                lines.perRun ? s.name + " " + logformat::precisionName(p) : s.name;
            if (lines.perRun) {
                legendLine(out, l.legendX, y, palette[k], p == DP);
            } else {
                legendLine(out, l.legendX, y - 4, palette[k], false);
                legendLine(out, l.legendX, y + 4, palette[k], true);
            }
            out += formatted("<text class=\"legend\" x=\"%.1f\" y=\"%.1f\"%s>%s<tspan dx=\"10\" "
                             "fill=\"#555555\">%s</tspan>%s</text>\n",
                             l.legendX + legendTextAt, y + 4, s.bad ? " fill=\"#c00000\"" : "",
                             xml(name).c_str(), xml(clip(s.cpu, legendCpu)).c_str(),
                             badMark(s.bad).c_str());
        }
    }
    if (!lines.perRun)
        out += formatted("<text class=\"legend-note\" x=\"%.1f\" y=\"%.1f\" fill=\"#555555\">solid "
                         "SP, dashed DP; shaded: min to max of the runs</text>\n",
                         l.legendX, l.legendY + legendRowHeight * static_cast<double>(row) + 4);
}

} // namespace

std::string formatSvg(const RunSet& set, std::string_view source)
{
    const Rates rates = ratesOf(set);
    const std::vector<std::string> gains = blockingGains(set, rates);
    const Lines lines = set.entries.size() <= chartRunLimit ? perRunLines(set) : groupLines(set);
    const std::vector<std::string> noteLines = chartNotes(rates, lines);
    const Layout l = layoutOf(lines, gains.size(), noteLines.size(), rates.top);
    const Frame& f = l.frame;

    std::string out;
    begin(out, l.width, l.height, "FFT speed against size, from " + sourceText(source));
    heading(out, f, "FFT speed against transform size",
            xml(sourceText(source)) + ": best of " + std::to_string(logformat::passes) +
                " passes; MFLOPS = 5 n log2 n / time in &#181;s" +
                (lines.perRun ? "; solid SP, dashed DP"
                              : "; median over the runs of each machine and program, band from "
                                "min to max; solid SP, dashed DP"));
    for (std::size_t i = 0; i < gains.size(); ++i)
        out += formatted("<text class=\"gain\" x=\"%.0f\" y=\"%.0f\" fill=\"#444444\">%s</text>\n",
                         f.left, firstGainLine + gainLineHeight * static_cast<double>(i),
                         xml(gains[i]).c_str());
    sizeAxis(out, f);
    for (double v = 0; v <= l.yTop + l.yStep / 2; v += l.yStep)
        yGridLine(out, f, l.yAt(v), number(v, l.yStep));
    yTitle(out, f, "MFLOPS");
    for (std::size_t k = 0; k < lines.series.size(); ++k)
        for (int p = 0; p < logformat::precisions; ++p)
            drawSeries(out, set, rates, lines, l, k, p);
    drawLegend(out, lines, l);
    notes(out, f, noteLines);
    out += "</svg>\n";
    return out;
}

namespace {

// The ratio axis: a log scale over the ratios and 1, with a margin of
// ratioMargin at each end, within 1/100 ... 100.
constexpr double ratioMargin = 1.15;
constexpr double ratioLimit = 100;
constexpr std::size_t ratioTicksMost = 9;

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
    // Round values, every other one left out until few enough are left;
    // 1 always stays.
    for (int d = -2; d <= 2; ++d)
        for (const double m : {1.0, 1.25, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0}) {
            const double v = m * std::pow(10.0, d);
            if (v >= axis.lo && v <= axis.hi)
                axis.ticks.push_back(v);
        }
    while (axis.ticks.size() > ratioTicksMost) {
        std::vector<double> fewer;
        for (std::size_t i = 0; i < axis.ticks.size(); ++i)
            if (i % 2 == 0 || std::fabs(axis.ticks[i] - 1) < 1e-12)
                fewer.push_back(axis.ticks[i]);
        if (fewer.size() == axis.ticks.size())
            break;
        axis.ticks = fewer;
    }
    return axis;
}

std::vector<std::string> ratioNotes(const Comparison& c, const RatioAxis& axis)
{
    std::vector<std::string> noteLines = {
        "Filled: a clear difference (Mann-Whitney U, two-sided, alpha = " +
        number(significanceLevel, significanceLevel) +
        "); open: no clear difference; cross: too few passes to tell."};
    for (const CompareRow& r : c.rows)
        if (r.ratio > 0 && (r.ratio < axis.lo || r.ratio > axis.hi))
            noteLines.push_back(formatted("%s %s: B/A = %.4g, drawn at the edge of the axis",
                                          sizeLabel(r.row).c_str(),
                                          logformat::precisionName(r.precision), r.ratio));
    return noteLines;
}

// The ratio of one precision against size, each point marked by its finding,
// and its row in the legend.
void drawRatios(std::string& out, const Comparison& c, const Frame& f, const RatioAxis& axis, int p)
{
    const char* colour = palette[p];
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
        const std::string tip = formatted("%s %s: B/A %.3f, p %s, %s", sizeLabel(r.row).c_str(),
                                          logformat::precisionName(p), r.ratio,
                                          pValueText(r.test.p).c_str(), findingText(r.finding));
        const bool clear = r.finding == Finding::faster || r.finding == Finding::slower;
        if (r.finding == Finding::tooFew)
            marks += formatted(
                "<path class=\"mark\" data-finding=\"too-few\" d=\"M%.1f %.1f l8 8 "
                "m0 -8 l-8 8\" stroke=\"%s\" stroke-width=\"2\"><title>%s</title></path>\n",
                x - 4, y - 4, colour, xml(tip).c_str());
        else
            marks +=
                formatted("<circle class=\"mark\" data-finding=\"%s\" cx=\"%.1f\" cy=\"%.1f\" "
                          "r=\"4.5\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2\"><title>%s</title>"
                          "</circle>\n",
                          clear ? "clear" : "unclear", x, y, clear ? colour : "#ffffff", colour,
                          xml(tip).c_str());
    }
    if (!d.empty())
        d.pop_back();
    out += formatted("<path class=\"series\" data-precision=\"%s\" d=\"%s\" fill=\"none\" "
                     "stroke=\"%s\" stroke-width=\"2.2\"%s/>\n",
                     logformat::precisionName(p), d.c_str(), colour,
                     p == DP ? " stroke-dasharray=\"8 5\"" : "");
    out += marks;
    const double legendX = f.left + f.plotW + legendGap;
    const double y = f.top + 8 + legendRowHeight * p;
    legendLine(out, legendX, y, colour, p == DP);
    const double gm = c.geomean[static_cast<std::size_t>(p)];
    const std::string g =
        gm > 0 ? formatted("%s, geometric mean %.3f", logformat::precisionName(p), gm)
               : std::string(logformat::precisionName(p));
    out += formatted("<text class=\"legend\" x=\"%.1f\" y=\"%.1f\">%s</text>\n",
                     legendX + legendTextAt, y + 4, xml(g).c_str());
}

} // namespace

std::string formatCompareSvg(const Comparison& c, std::string_view source)
{
    const RatioAxis axis = ratioAxis(c);
    const std::vector<std::string> noteLines = ratioNotes(c, axis);
    const Frame f;
    const double height =
        f.bottom() + notesFromBottom + noteLineHeight * static_cast<double>(noteLines.size());
    std::string out;
    begin(out, minChartWidth, height, "Time ratio B/A against size, from " + sourceText(source));
    heading(out, f, "Time of B over time of A against transform size",
            xml("A: " + clip(printable(c.selectorA), 40) + " (" + std::to_string(c.a.size()) +
                " runs), B: " + clip(printable(c.selectorB), 40) + " (" +
                std::to_string(c.b.size()) + " runs); median over the passes; below 1: B faster"));
    sizeAxis(out, f);
    for (const double v : axis.ticks)
        yGridLine(out, f, axis.yAt(f, v), formatted("%g", v));
    out += formatted("<line class=\"parity\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" "
                     "stroke=\"#333333\" stroke-width=\"1.2\"/>\n",
                     f.left, axis.yAt(f, 1), f.left + f.plotW, axis.yAt(f, 1));
    yTitle(out, f, "B/A (log scale)");
    for (int p = 0; p < logformat::precisions; ++p)
        drawRatios(out, c, f, axis, p);
    notes(out, f, noteLines);
    out += "</svg>\n";
    return out;
}

namespace {

class ChartWriter : public Writer {
public:
    ChartWriter(Put put, const WriterOptions& options)
        : put_(std::move(put)), comparing_(options.comparing), source_(options.source)
    {}
    void run(const RunSet&, const Entry&) override {}
    void end(const RunSet& set, const Comparison* comparison) override
    {
        if (!comparing_)
            put_(formatSvg(set, source_));
        else if (comparison != nullptr)
            put_(formatCompareSvg(*comparison, source_));
    }

private:
    Put put_;
    bool comparing_;
    std::string source_;
};

} // namespace

std::unique_ptr<Writer> chartWriter(Put put, const WriterOptions& options)
{
    return std::make_unique<ChartWriter>(std::move(put), options);
}

} // namespace fftlog
