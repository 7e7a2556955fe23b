// The soaks' columns and documents.
#include "fftlog/write/soakdocument.hpp"

#include "fftlog/chart/soakchart.hpp"
#include "fftlog/text/textutil.hpp"
#include "fftlog/write/texts.hpp"
#include "support/soakformat.hpp"

#include <algorithm>

namespace fftlog {

namespace {

using Cell = std::function<std::string(const SoakSet&, std::size_t)>;

SoakTableColumn column(std::string heading, std::string unit, Align align, bool narrow, Cell cell)
{
    SoakTableColumn c;
    c.heading = std::move(heading);
    c.unit = std::move(unit);
    c.align = align;
    c.narrow = narrow;
    c.cell = std::move(cell);
    return c;
}

std::string verdictCell(const SoakSet& set, std::size_t i)
{
    const SoakFigures& f = set.figures[i];
    return f.verdict == SoakVerdict::stable  ? "stable"
           : f.verdict == SoakVerdict::wrong ? formatted("WRONG: %llu", f.wrong)
                                             : "cut short";
}

std::string loadCell(const SoakSet& set, std::size_t i)
{
    const int run = set.figures[i].loadRun;
    const int of = set.soaks[i].loadSeconds;
    return run == of ? std::to_string(of) : formatted("%d/%d", run, of);
}

std::string secondOrNone(bool line, int second)
{
    return !line ? "-" : second >= 0 ? std::to_string(second) : "none";
}

constexpr Align L = Align::left;
constexpr Align R = Align::right;

} // namespace

std::vector<SoakTableColumn> soakTableColumns(bool withFiles)
{
    std::vector<SoakTableColumn> c = {
        column("soak", "", R, true,
               [](const SoakSet& set, std::size_t i) {
                   return std::to_string(set.runs.entries[i].id);
               }),
        column("start", "", L, false,
               [](const SoakSet& set, std::size_t i) { return set.runs.entries[i].figures.start; }),
        column(machineHeading, "", L, true,
               [](const SoakSet& set, std::size_t i) {
                   return set.runs.machines[set.runs.entries[i].machine].label;
               }),
        column("cpu", "", L, false,
               [](const SoakSet& set, std::size_t i) { return clip(set.soaks[i].cpu, 40); })};
    if (withFiles)
        c.push_back(column("file:line", "", L, false, [](const SoakSet& set, std::size_t i) {
            return printable(set.runs.files[set.runs.entries[i].file]) + ":" +
                   std::to_string(set.soaks[i].line);
        }));
    const std::vector<SoakTableColumn> rest = {
        column("load", "s", R, true, loadCell),
        column(
            "cores", "", R, true,
            [](const SoakSet& set, std::size_t i) { return std::to_string(set.figures[i].cores); }),
        column("verdict", "", L, true, verdictCell),
        column("sustained", "%", R, true,
               [](const SoakSet& set, std::size_t i) {
                   const SoakSummary& s = set.soaks[i].summary;
                   return s.sustainedValid ? formatted("%.1f", s.sustained) : std::string("-");
               }),
        column("peak", "\u00b0C", R, true,
               [](const SoakSet& set, std::size_t i) {
                   const SoakSummary& s = set.soaks[i].summary;
                   return s.hottestValid ? formatted("%.1f", s.hottestCelsius) : std::string("-");
               }),
        column("throttled", "s", R, true,
               [](const SoakSet& set, std::size_t i) {
                   const SoakSummary& s = set.soaks[i].summary;
                   return secondOrNone(s.throttleLine, s.throttleSecond);
               }),
        column("trip", "s", R, false,
               [](const SoakSet& set, std::size_t i) {
                   const SoakSummary& s = set.soaks[i].summary;
                   return secondOrNone(s.tripLine, s.tripSecond);
               }),
        column("clock", "MHz", R, false,
               [](const SoakSet& set, std::size_t i) {
                   const SoakSummary& s = set.soaks[i].summary;
                   return s.clockValid ? formatted("%lld-%lld", s.clockMin, s.clockMax)
                                       : std::string("-");
               }),
        column("MFLOPS", "", R, false, [](const SoakSet& set, std::size_t i) {
            const SoakFigures& f = set.figures[i];
            return f.loadRun > 0 ? formatted("%.1f", f.mflopsLoad) : std::string("-");
        })};
    c.insert(c.end(), rest.begin(), rest.end());
    return c;
}

const std::vector<SoakCompareColumn>& soakCompareColumns()
{
    using Row = const SoakCompareRow&;
    static const auto number = [](Row r, bool a, bool csv) {
        const std::size_t runs = a ? r.runsA : r.runsB;
        const double v = a ? r.medianA : r.medianB;
        return runs > 0 ? formatted(r.figure->format, v) : std::string(csv ? "" : "-");
    };
    // clang-format off
    static const std::vector<SoakCompareColumn> columns = {
        {{"figure", "", L, ""}, "figure", [](Row r, bool) { return std::string(r.figure->name); }},
        {{"unit", "", L, ""}, "unit", [](Row r, bool) { return std::string(r.figure->unit); }},
        {{"soaks A", "", R, ""}, "soaks_a", [](Row r, bool) { return std::to_string(r.runsA); }},
        {{"median A", "", R, ""}, "median_a", [](Row r, bool csv) { return number(r, true, csv); }},
        {{"soaks B", "", R, ""}, "soaks_b", [](Row r, bool) { return std::to_string(r.runsB); }},
        {{"median B", "", R, ""}, "median_b", [](Row r, bool csv) { return number(r, false, csv); }},
        {{"B - A", "", R, ""}, "b_minus_a", [](Row r, bool csv) {
             if (r.runsA == 0 || r.runsB == 0)
                 return std::string(csv ? "" : "-");
             const std::string format = csv ? r.figure->format
                                            : std::string("%+") + (r.figure->format + 1);
             return formatted(format.c_str(), r.medianB - r.medianA); }},
    };
    // clang-format on
    return columns;
}

std::vector<std::string> soakProblems(const SoakSet& set, std::size_t i)
{
    const Soak& soak = set.soaks[i];
    const std::string name = "soak " + std::to_string(set.runs.entries[i].id) + ": ";
    std::vector<std::string> lines;
    for (const std::string& line : soak.summary.lines) {
        if (line.rfind(soakformat::verdictPrefix, 0) == 0 && soak.summary.wrong > 0)
            lines.push_back(name + line.substr(sizeof soakformat::verdictPrefix));
        if (line.rfind(soakformat::stoppedPrefix, 0) == 0)
            lines.push_back(name + "stopped " + line.substr(sizeof soakformat::stoppedPrefix));
    }
    if (set.figures[i].verdict == SoakVerdict::wrong && soak.summary.wrong == 0)
        lines.push_back(name +
                        formatted("wrong results in its series: %llu", set.figures[i].wrong));
    for (const std::string& damage : soak.damage)
        lines.push_back(name + damage);
    // What the log's summary lines say, as printable as every other text.
    for (std::string& line : lines)
        line = printable(line);
    return lines;
}

namespace {

Block linesBlock(Part part, std::string name, std::vector<std::string> lines, bool wraps = false)
{
    return {part, std::move(name), std::move(lines), wraps, {}, {}};
}

Block headingBlock(std::string text) { return linesBlock(Part::heading, "", {std::move(text)}); }

Block soakTable(const SoakSet& set, const std::string& name,
                const std::vector<SoakTableColumn>& columns, bool yield)
{
    Block block = linesBlock(Part::runs, name, {});
    block.table.columns = {columns.begin(), columns.end()};
    for (std::size_t i = 0; i < set.soaks.size(); ++i) {
        std::vector<std::string> cells;
        for (const SoakTableColumn& c : columns)
            cells.push_back(c.cell(set, i));
        block.table.rows.add(cells);
    }
    const auto machine = std::find_if(columns.begin(), columns.end(),
                                      [](const Column& c) { return c.heading == machineHeading; });
    if (yield && machine != columns.end()) {
        block.table.yielding = static_cast<std::size_t>(machine - columns.begin());
        for (const Machine& m : set.runs.machines)
            block.table.yieldingTexts.push_back(m.label);
    }
    return block;
}

// The notes that the soaks raise, each once.
std::vector<std::string> soakNotes(const SoakSet& set)
{
    bool wrong = false, shorter = false, unfinished = false;
    for (std::size_t i = 0; i < set.soaks.size(); ++i) {
        wrong = wrong || set.figures[i].verdict == SoakVerdict::wrong;
        unfinished = unfinished || set.figures[i].verdict == SoakVerdict::unfinished;
        shorter = shorter || set.figures[i].loadRun != set.soaks[i].loadSeconds;
    }
    std::vector<std::string> notes;
    if (wrong)
        notes.push_back("WRONG: results that differed from their known values (how many): the "
                        "board is not stable at these settings, whatever its speed; lower its "
                        "overclock, or give it a power supply that holds its voltage");
    if (shorter)
        notes.push_back("load N/M s: the soak ran N of its M s of load (stopped, or cut short)");
    if (unfinished)
        notes.push_back("cut short: the soak has no verdict (killed, or still running); its "
                        "series is read as far as it goes");
    return notes;
}

std::vector<std::size_t> everySoak(const SoakSet& set)
{
    std::vector<std::size_t> all(set.soaks.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    return all;
}

} // namespace

Document soakDocument(const SoakSet& set, RunLayout layout, const WriterOptions& options)
{
    const std::vector<SoakTableColumn> all = soakTableColumns(options.withFiles);
    std::vector<SoakTableColumn> narrow, rest = {all.front()};
    for (const SoakTableColumn& c : all)
        (c.narrow ? narrow : rest).push_back(c);
    Document d = {headingBlock("Soaks")};
    d.push_back(soakTable(set, "soaks", layout == RunLayout::wide ? all : narrow,
                          layout == RunLayout::narrow));
    if (layout == RunLayout::page)
        d.push_back(soakTable(set, "soaks-rest", rest, false));
    std::vector<std::string> problems;
    for (std::size_t i = 0; i < set.soaks.size(); ++i)
        for (std::string& line : soakProblems(set, i))
            problems.push_back(std::move(line));
    const bool fit = layout == RunLayout::narrow;
    d.push_back(linesBlock(Part::problems, "problem", std::move(problems), fit));
    d.push_back(linesBlock(Part::notes, "note", soakNotes(set), fit));
    d.push_back(headingBlock("Machines"));
    d.push_back(linesBlock(Part::machines, "machine", machineLines(set.runs)));
    if (layout == RunLayout::page) {
        d.push_back(headingBlock("Series"));
        Block chart = linesBlock(Part::chart, "chart", {});
        chart.svg = formatSoakSvg(set, everySoak(set), options.source);
        d.push_back(std::move(chart));
    }
    return d;
}

std::string soakSideLine(const SoakSet& set, const char* name, const std::string& selector,
                         const std::vector<std::size_t>& side)
{
    std::vector<std::string> machines;
    std::size_t stable = 0, throttled = 0, tripped = 0;
    for (const std::size_t i : side) {
        const std::string& m = set.runs.machines[set.runs.entries[i].machine].label;
        if (std::find(machines.begin(), machines.end(), m) == machines.end())
            machines.push_back(m);
        stable += set.figures[i].verdict == SoakVerdict::stable;
        throttled += set.soaks[i].summary.throttleSecond >= 0;
        tripped += set.soaks[i].summary.tripSecond >= 0;
    }
    return std::string(name) + ": " + printable(selector) + ": " +
           counted(side.size(), "soak", "soaks") + " (" + idList(set.runs, side) + ") on " +
           joined(machines) +
           formatted("; %zu stable, %zu throttled, %zu at the trip point", stable, throttled,
                     tripped);
}

namespace {

std::vector<std::string> comparisonNotes(const SoakSet& set, const SoakComparison& c)
{
    std::vector<std::string> notes;
    auto wrongOf = [&](const std::vector<std::size_t>& side) {
        std::vector<std::size_t> wrong;
        for (const std::size_t i : side)
            if (set.figures[i].verdict == SoakVerdict::wrong)
                wrong.push_back(i);
        return wrong.empty() ? std::string("none") : idList(set.runs, wrong);
    };
    const std::string a = wrongOf(c.a), b = wrongOf(c.b);
    if (a != "none" || b != "none")
        notes.push_back("Note: soaks with wrong results, of A: " + a + "; of B: " + b +
                        ". A board that computes wrong results is not stable, whatever its speed.");
    auto settingsOf = [&](std::size_t i) {
        std::string s = std::to_string(set.soaks[i].loadSeconds);
        for (const SoakTask& t : set.soaks[i].tasks)
            s += formatted(" %dK%d", t.sizeK, t.precision);
        return s;
    };
    bool same = true;
    for (const std::vector<std::size_t>* side : {&c.a, &c.b})
        for (const std::size_t i : *side)
            same = same && settingsOf(i) == settingsOf(c.a.empty() ? i : c.a.front());
    if (!same)
        notes.push_back("Note: the soaks differ in the length of their load or in their sizes and "
                        "precisions: their speeds compare only where those are the same.");
    return notes;
}

} // namespace

Document soakComparisonDocument(const SoakSet& set, const SoakComparison& c, bool chart,
                                const std::string& source)
{
    Document d = {headingBlock("Comparison"),
                  linesBlock(Part::sides, "side",
                             {soakSideLine(set, "A", c.selectorA, c.a),
                              soakSideLine(set, "B", c.selectorB, c.b)}),
                  linesBlock(Part::method, "method",
                             {"The median of each figure over the soaks of each side that give it; "
                              "B - A: the median of B less that of A."})};
    Block table = linesBlock(Part::comparison, "comparison", {});
    const std::vector<SoakCompareColumn>& columns = soakCompareColumns();
    table.table.columns = {columns.begin(), columns.end()};
    for (const SoakCompareRow& r : c.rows) {
        std::vector<std::string> cells;
        for (const SoakCompareColumn& col : columns)
            cells.push_back(col.cell(r, false));
        table.table.rows.add(cells);
    }
    d.push_back(std::move(table));
    d.push_back(linesBlock(Part::notes, "note", comparisonNotes(set, c)));
    if (chart) {
        std::vector<std::size_t> soaks = c.a;
        std::vector<std::string> titles(c.a.size(), "A");
        soaks.insert(soaks.end(), c.b.begin(), c.b.end());
        titles.resize(soaks.size(), "B");
        Block block = linesBlock(Part::chart, "chart", {});
        block.svg = formatSoakSvg(set, soaks, source, titles);
        d.push_back(std::move(block));
    }
    return d;
}

} // namespace fftlog
