// The soak chart: a block per soak, its caption and legend over three
// panels on one time axis (second s of the series drawn over [s, s + 1)).
// A long soak is drawn a pixel's worth of seconds at a time (their mean),
// and its shaded spans closer than a pixel are joined, so that a week's
// chart is no larger than a minute's.
#include "fftlog/chart/soakchart.hpp"

#include "fftlog/chart/geometry.hpp"
#include "fftlog/chart/svg.hpp"
#include "fftlog/text/textutil.hpp"
#include "harness/conditions.hpp"
#include "support/soakformat.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fftlog {

namespace {

constexpr double chartWidth = 1020;
constexpr double plotRight = 30;
constexpr double titleBaseline = 30;
constexpr double firstSubtitle = 54;
constexpr double panelGap = 22;  // between two panels of a soak
constexpr double soakGap = 28;   // after a soak's time axis
constexpr double legendRow = 20; // from one row of the legend to the next
constexpr double legendGap = 22; // between two entries of a row
constexpr double legendTextAt = sampleLength + 6;
constexpr double swatch = 14;
constexpr double axisTitleWidth = fontSize + 6; // the rotated title and its gap
constexpr const char* mflopsColour = "#1f77b4";
constexpr const char* policyColours[] = {"#2ca02c", "#9467bd", "#8c564b", "#17becf", "#7f7f7f"};
constexpr const char* zoneColours[] = {"#d62728", "#e377c2", "#bcbd22", "#8c564b", "#7f7f7f"};
constexpr const char* throttledColour = "#ff7f0e";
constexpr const char* hotColour = "#d62728";
constexpr const char* wrongColour = "#b00000";
constexpr double none = std::numeric_limits<double>::quiet_NaN();

// A tick's label; never "-0".
std::string label(double v, double step)
{
    return tickLabel(std::fabs(v) < step * 1e-9 ? 0 : v, step);
}

template <std::size_t N> const char* colourOf(const char* const (&colours)[N], std::size_t k)
{
    return colours[k % N];
}

// A value axis: from lo to hi in steps, each step labelled.
struct ValueAxis {
    double lo = 0;
    double hi = 1;
    double step = 1;
    std::vector<double> ticks() const
    {
        std::vector<double> t;
        for (double k = std::ceil(lo / step - 1e-9); k * step <= hi + step * 1e-9; ++k)
            t.push_back(k * step);
        return t;
    }
};

// From 0 to just above the largest value.
ValueAxis fromZero(double largest)
{
    const mflopschart::Axis a = mflopschart::axisOf(largest);
    return {0, a.top, a.step};
}

// Round steps around [lo, hi], at least three ticks.
ValueAxis around(double lo, double hi)
{
    lo -= 1;
    hi += 1;
    ValueAxis a;
    a.step = niceStep(hi - lo, 4);
    a.lo = std::floor(lo / a.step) * a.step;
    a.hi = std::ceil(hi / a.step) * a.step;
    while (a.ticks().size() < 3)
        a.lo -= a.step;
    return a;
}

struct Series {
    std::string name;
    std::string colour;
    std::vector<std::pair<double, double>> points; // second's middle, value (NaN: none)
};

struct Panel {
    const char* title;
    double height;
    ValueAxis axis;
    std::vector<Series> series;
    std::vector<std::pair<double, std::string>> levels; // a trip point and its colour
    double top = 0;
    double yAt(double v) const
    {
        return top + height - height * (v - axis.lo) / (axis.hi - axis.lo);
    }
};

// The frame of a soak: its time axis across the plots.
struct Time {
    double x0 = 0, x1 = 1;
    double left = 80, width = 600;
    double step = 1;
    double xAt(double s) const { return left + width * (s - x0) / (x1 - x0); }
};

std::vector<std::pair<double, double>>
pointsOf(const Soak& soak, std::size_t count,
         double (*value)(const Soak&, std::size_t, std::size_t), std::size_t column, double pixels)
{
    const std::size_t bucket = std::max<std::size_t>(
        1, static_cast<std::size_t>(std::ceil(static_cast<double>(count) / pixels)));
    std::vector<std::pair<double, double>> points;
    for (std::size_t from = 0; from < count; from += bucket) {
        double sum = 0, at = 0;
        int n = 0;
        const std::size_t to = std::min(count, from + bucket);
        for (std::size_t r = from; r < to; ++r) {
            const double v = value(soak, r, column);
            at += soak.rows[r].second + 0.5;
            if (!std::isnan(v)) {
                sum += v;
                ++n;
            }
        }
        points.emplace_back(at / static_cast<double>(to - from), n > 0 ? sum / n : none);
    }
    return points;
}

double mflopsAt(const Soak& soak, std::size_t r, std::size_t) { return soak.rows[r].mflops; }
double cellAt(const Soak& soak, std::size_t r, std::size_t k)
{
    const long long v = soak.cell(r, k);
    return v == noReading                      ? none
           : soak.kinds[k] == SoakColumn::zone ? static_cast<double>(v) / 10
                                               : static_cast<double>(v);
}

double largestOf(const std::vector<Series>& series, double& smallest)
{
    double largest = -std::numeric_limits<double>::infinity();
    smallest = std::numeric_limits<double>::infinity();
    for (const Series& s : series)
        for (const auto& [x, v] : s.points)
            if (!std::isnan(v)) {
                largest = std::max(largest, v);
                smallest = std::min(smallest, v);
            }
    return largest;
}

// The panels of the soaks' readings: MFLOPS, then the clocks and the
// temperatures where it read any.
std::vector<Panel> panelsOf(const Soak& soak, double pixels)
{
    const std::size_t rows = soak.rows.size();
    std::vector<Panel> panels = {
        {"MFLOPS", 150, {}, {}, {}}, {"MHz", 110, {}, {}, {}}, {"\u00b0C", 110, {}, {}, {}}};
    panels[0].series.push_back({"MFLOPS", mflopsColour, pointsOf(soak, rows, mflopsAt, 0, pixels)});
    std::size_t policy = 0, zone = 0;
    for (std::size_t k = 0; k < soak.columns.size(); ++k) {
        if (soak.kinds[k] == SoakColumn::cpu)
            continue;
        const bool isZone = soak.kinds[k] == SoakColumn::zone;
        const std::string colour =
            isZone ? colourOf(zoneColours, zone) : colourOf(policyColours, policy);
        Panel& panel = panels[isZone ? 2 : 1];
        panel.series.push_back({soak.columns[k], colour, pointsOf(soak, rows, cellAt, k, pixels)});
        if (isZone) {
            const SoakZone& z = soak.zones[zone++];
            panel.levels.emplace_back(z.hasTrip ? static_cast<double>(z.tripTenths) / 10
                                                : harness::hotMilliWithoutTrip / 1000.0,
                                      colour);
        } else {
            ++policy;
        }
    }
    std::vector<Panel> drawn;
    for (std::size_t p = 0; p < panels.size(); ++p) {
        double smallest = 0;
        const double largest = largestOf(panels[p].series, smallest);
        if (p > 0 && !std::isfinite(largest))
            continue;
        if (p < 2) {
            panels[p].axis = fromZero(std::isfinite(largest) ? largest : 0);
        } else {
            double lo = smallest, hi = largest;
            for (const auto& [level, colour] : panels[p].levels) {
                lo = std::min(lo, level);
                hi = std::max(hi, level);
            }
            panels[p].axis = around(lo, hi);
        }
        drawn.push_back(std::move(panels[p]));
    }
    return drawn;
}

// The time axis: steps whose labels stay a blank apart.
Time timeOf(const Soak& soak, double left, double width)
{
    Time t;
    t.left = left;
    t.width = width;
    t.x0 = soak.rows.empty() ? -soak.idleSeconds : soak.rows.front().second;
    t.x1 = soak.rows.empty() ? soak.loadSeconds + soak.coolSeconds : soak.rows.back().second + 1;
    for (const int intervals : {10, 8, 6, 5, 4, 3}) {
        t.step = niceStep(t.x1 - t.x0, intervals);
        double widest = 0;
        for (double k = std::ceil(t.x0 / t.step); k * t.step <= t.x1; ++k)
            widest = std::max(widest, pixelWidth(label(k * t.step, t.step)));
        if (widest + pixelWidth(" ") <= t.width * t.step / (t.x1 - t.x0))
            break;
    }
    return t;
}

std::string path(const Time& t, const Panel& p, const Series& s)
{
    std::string d;
    bool open = false;
    for (const auto& [x, v] : s.points) {
        if (std::isnan(v)) {
            open = false;
            continue;
        }
        d += formatted("%s%.1f %.1f ", open ? "L" : "M", t.xAt(x), p.yAt(v));
        open = true;
    }
    if (!d.empty())
        d.pop_back();
    return d;
}

// Spans a pixel apart or less joined.
std::vector<Span> joined(const std::vector<Span>& spans, const Time& t)
{
    std::vector<Span> out;
    const double pixel = (t.x1 - t.x0) / t.width;
    for (const Span& s : spans) {
        if (!out.empty() && s.from - out.back().to <= pixel)
            out.back().to = s.to;
        else
            out.push_back(s);
    }
    return out;
}

void shade(std::string& out, const Time& t, double top, double bottom,
           const std::vector<Span>& spans, const char* cls, const char* colour, const char* opacity)
{
    for (const Span& s : joined(spans, t))
        out += formatted("<rect class=\"%s\" data-from=\"%d\" data-to=\"%d\" x=\"%.1f\" y=\"%.1f\" "
                         "width=\"%.1f\" height=\"%.1f\" fill=\"%s\" fill-opacity=\"%s\"/>\n",
                         cls, s.from, s.to, t.xAt(s.from), top,
                         std::max(0.5, t.xAt(s.to) - t.xAt(s.from)), bottom - top, colour, opacity);
}

// The idle and cool-down phases greyed, the throttled and hot seconds
// shaded, each second with wrong results marked, over all the panels.
void drawSpans(std::string& out, const Soak& soak, const SoakFigures& f, const Time& t, double top,
               double bottom)
{
    std::vector<int> idle, cool;
    for (const SoakRow& row : soak.rows)
        if (row.phase != 1)
            (row.phase == 0 ? idle : cool).push_back(row.second);
    shade(out, t, top, bottom, spansOf(idle), "idle", "#000000", "0.06");
    shade(out, t, top, bottom, spansOf(cool), "cool", "#000000", "0.06");
    shade(out, t, top, bottom, f.throttled, "throttled", throttledColour, "0.28");
    shade(out, t, top, bottom, f.hot, "hot", hotColour, "0.18");
    std::vector<int> wrong;
    for (const auto& [second, count] : f.wrongSeconds)
        wrong.push_back(second);
    for (const Span& s : joined(spansOf(wrong), t)) {
        unsigned long long count = 0;
        for (const auto& [second, n] : f.wrongSeconds)
            count += second >= s.from && second < s.to ? n : 0;
        const double x = (t.xAt(s.from) + t.xAt(s.to)) / 2;
        out += formatted("<g class=\"wrong\" data-from=\"%d\" data-to=\"%d\"><title>%s</title>"
                         "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
                         "stroke-width=\"2\"/><path d=\"M%.1f %.1f l10 10 m0 -10 l-10 10\" "
                         "stroke=\"%s\" stroke-width=\"2.5\"/></g>\n",
                         s.from, s.to,
                         xml(formatted("%llu wrong %s from second %d to %d", count,
                                       count == 1 ? "result" : "results", s.from, s.to - 1))
                             .c_str(),
                         x, top, x, bottom, wrongColour, x - 5, top - 12, wrongColour);
    }
}

void drawPanel(std::string& out, const Time& t, const Panel& p, double labelsRight, double titleX)
{
    for (const double v : p.axis.ticks()) {
        const double y = p.yAt(v);
        out +=
            formatted("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#dddddd\"/>\n"
                      "<text class=\"ytick\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n",
                      t.left, y, t.left + t.width, y, labelsRight, y + sampleRaise,
                      label(v, p.axis.step).c_str());
    }
    for (double k = std::ceil(t.x0 / t.step); k * t.step <= t.x1; ++k)
        out += formatted(
            "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#dddddd\"/>\n",
            t.xAt(k * t.step), p.top, t.xAt(k * t.step), p.top + p.height);
    for (const auto& [level, colour] : p.levels)
        out +=
            formatted("<line class=\"trip\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" "
                      "stroke=\"%s\" stroke-width=\"1.2\"%s/>\n",
                      t.left, p.yAt(level), t.left + t.width, p.yAt(level), colour.c_str(), dpDash);
    for (const Series& s : p.series)
        out += formatted("<path class=\"series\" data-column=\"%s\" d=\"%s\" fill=\"none\" "
                         "stroke=\"%s\" stroke-width=\"1.8\"/>\n",
                         xml(s.name).c_str(), path(t, p, s).c_str(), s.colour.c_str());
    out += formatted("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
                     "stroke=\"#333333\"/>\n",
                     t.left, p.top, t.width, p.height);
    const double y = p.top + p.height / 2;
    out += formatted("<text class=\"ytitle\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" "
                     "transform=\"rotate(-90 %.1f %.1f)\">%s</text>\n",
                     titleX, y, titleX, y, p.title);
}

struct LegendEntry {
    std::string colour;
    bool dashed = false;
    bool block = false; // a swatch, not a line
    std::string text;
};

std::vector<LegendEntry> legendOf(const Soak& soak, const std::vector<Panel>& panels)
{
    std::vector<LegendEntry> entries;
    for (const Panel& p : panels)
        for (const Series& s : p.series)
            entries.push_back(
                {s.colour, false, false,
                 s.name == "MFLOPS" ? "MFLOPS, all processors" : s.name + " " + p.title});
    for (std::size_t z = 0; z < soak.zones.size() && panels.size() > 1; ++z)
        entries.push_back({colourOf(zoneColours, z), true, false,
                           formatted("zone%d trip point", soak.zones[z].number)});
    entries.push_back({throttledColour, false, true, "throttled"});
    entries.push_back({hotColour, false, true, "hot"});
    entries.push_back({"#bbbbbb", false, true, "idle, cool-down"});
    entries.push_back({wrongColour, false, false, "wrong result"});
    return entries;
}

double drawLegend(std::string& out, const std::vector<LegendEntry>& entries, double y, double width)
{
    double x = chartMargin;
    for (const LegendEntry& e : entries) {
        const double w = legendTextAt + pixelWidth(e.text);
        if (x > chartMargin && x + w > chartMargin + width) {
            x = chartMargin;
            y += legendRow;
        }
        if (e.block)
            out += formatted("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" "
                             "fill=\"%s\" fill-opacity=\"0.5\"/>\n",
                             x + (sampleLength - swatch) / 2, y - swatch + 2, swatch, swatch,
                             e.colour.c_str());
        else
            lineSample(out, x, y - sampleRaise, e.colour, e.dashed);
        textLines(out, x + legendTextAt, y, {e.text}, "legend");
        x += w + legendGap;
    }
    return y + legendRow;
}

std::vector<std::string> wrappedAll(const std::vector<std::string>& lines, double width)
{
    std::vector<std::string> out;
    for (const std::string& line : lines)
        for (std::string& part : wrapText(line, width))
            out.push_back(std::move(part));
    return out;
}

std::string outcomeOf(const Soak& soak, const SoakFigures& f)
{
    const SoakSummary& s = soak.summary;
    std::string text = f.verdict == SoakVerdict::stable
                           ? formatted("Stable: %llu transforms checked", s.checked)
                       : f.verdict == SoakVerdict::wrong ? formatted("WRONG RESULTS: %llu", f.wrong)
                                                         : std::string("No verdict (cut short)");
    if (s.sustainedValid)
        text += formatted("; sustained %.1f %%", s.sustained);
    if (s.throttleLine)
        text += s.throttleSecond >= 0 ? formatted("; throttling from %d s", s.throttleSecond)
                                      : std::string("; no throttling");
    if (s.tripLine && s.tripSecond >= 0)
        text += formatted("; trip point at %d s", s.tripSecond);
    if (s.hottestValid)
        text += formatted("; highest %.1f \u00b0C", s.hottestCelsius);
    return text + ".";
}

std::vector<std::string> captionOf(const SoakSet& set, std::size_t i, const std::string& title)
{
    const Soak& soak = set.soaks[i];
    const Entry& e = set.runs.entries[i];
    std::string tasks;
    for (const SoakTask& task : soak.tasks)
        tasks += (tasks.empty() ? "" : ", ") + std::to_string(task.sizeK) + "K " +
                 logformat::precisionName(task.precision);
    return {(title.empty() ? "" : title + ": ") + "soak " + std::to_string(e.id) + " on " +
                set.runs.machines[e.machine].label + ": " + soak.cpu,
            "Started " + e.figures.start + "; " + std::to_string(soak.loadSeconds) +
                " s of load on " + counted(soak.cpus.size(), "processor", "processors") + " (" +
                soak.processors + "), " + tasks + "; " + std::to_string(soak.idleSeconds) +
                " s idle before it, " + std::to_string(soak.coolSeconds) +
                " s of cool-down after it.",
            outcomeOf(soak, set.figures[i])};
}

// Draws soak i from `y` on; returns where the next begins.
double drawSoak(std::string& out, const SoakSet& set, std::size_t i, const std::string& title,
                double y)
{
    const Soak& soak = set.soaks[i];
    const double textW = chartWidth - 2 * chartMargin;
    std::vector<Panel> panels = panelsOf(soak, 900);
    double widest = 0;
    for (const Panel& p : panels)
        for (const double v : p.axis.ticks())
            widest = std::max(widest, pixelWidth(label(v, p.axis.step)));
    const double left = chartMargin + axisTitleWidth + widest + tickLabelsLeft;
    const Time t = timeOf(soak, left, chartWidth - left - plotRight);
    const std::vector<std::string> caption = wrappedAll(captionOf(set, i, title), textW);
    textLines(out, chartMargin, y + fontSize, caption, "caption");
    y = drawLegend(out, legendOf(soak, panels),
                   y + fontSize + lineHeight * static_cast<double>(caption.size()) + 6, textW);
    double top = y + 8;
    const double first = top;
    for (Panel& p : panels) {
        p.top = top;
        top += p.height + panelGap;
    }
    const double bottom = top - panelGap;
    drawSpans(out, soak, set.figures[i], t, first, bottom);
    for (const Panel& p : panels)
        drawPanel(out, t, p, left - tickLabelsLeft, chartMargin + fontSize - 2);
    for (double k = std::ceil(t.x0 / t.step); k * t.step <= t.x1; ++k)
        out += formatted(
            "<text class=\"xtick\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>\n",
            t.xAt(k * t.step), bottom + sizeLabelsBelow, label(k * t.step, t.step).c_str());
    out += formatted("<text class=\"xtitle\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">"
                     "seconds from the start of the load</text>\n",
                     t.left + t.width / 2, bottom + sizeTitleBelow);
    return bottom + belowPlot + soakGap;
}

} // namespace

std::string formatSoakSvg(const SoakSet& set, const std::vector<std::size_t>& soaks,
                          std::string_view source, const std::vector<std::string>& titles)
{
    const double textW = chartWidth - 2 * chartMargin;
    std::string body;
    body +=
        formatted("<text class=\"title\" x=\"%.0f\" y=\"%.0f\" font-size=\"%.0f\" "
                  "font-weight=\"bold\">Soak: MFLOPS, clock and temperature against time</text>\n",
                  chartMargin, titleBaseline, titleSize);
    const std::vector<std::string> subtitle = wrappedAll(
        {"From " + printable(source) + ".",
         "MFLOPS summed over the processors, each second's transforms over their timed "
         "intervals; the clock of each cpufreq policy; the temperature of each thermal zone."},
        textW);
    textLines(body, chartMargin, firstSubtitle, subtitle, "subtitle", " fill=\"#444444\"");
    double y = firstSubtitle + lineHeight * static_cast<double>(subtitle.size());
    const std::size_t drawn = std::min(soaks.size(), soakChartLimit);
    for (std::size_t k = 0; k < drawn; ++k)
        y = drawSoak(body, set, soaks[k], k < titles.size() ? titles[k] : std::string(), y + 8);
    std::vector<std::string> notes;
    if (soaks.empty())
        notes.push_back("No soak to draw.");
    if (soaks.size() > drawn)
        notes.push_back(counted(soaks.size() - drawn, "more soak", "more soaks") +
                        " not drawn; select fewer logs to see them.");
    notes = wrappedAll(notes, textW);
    return wholeSvg(std::move(body), y, notes, chartWidth, "Soak series, from " + printable(source));
}

} // namespace fftlog
