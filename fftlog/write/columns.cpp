#include "fftlog/write/columns.hpp"

#include "fftlog/text/textutil.hpp"
#include "support/logformat.hpp"

namespace fftlog {

namespace {

int rowOfK(int k)
{
    int row = 0;
    while (row < logformat::lastRow && logformat::sizeK(row) < k)
        ++row;
    return row;
}

RunColumn runColumn(std::string heading, Align align,
                    std::function<std::string(const RunSet&, const Entry&)> cell)
{
    RunColumn c;
    c.heading = std::move(heading);
    c.align = align;
    c.cell = std::move(cell);
    return c;
}

RunColumn figureColumn(std::string heading, std::string unit, std::string group,
                       std::function<std::string(const RunSet&, const Entry&)> cell)
{
    RunColumn c = runColumn(std::move(heading), Align::right, std::move(cell));
    c.unit = std::move(unit);
    c.group = std::move(group);
    return c;
}

RunColumn numberColumn()
{
    return runColumn("run", Align::right,
                     [](const RunSet&, const Entry& e) { return std::to_string(e.id); });
}

RunColumn programColumn()
{
    return runColumn("program", Align::left,
                     [](const RunSet&, const Entry& e) { return e.run.program; });
}

RunColumn machineColumn()
{
    return runColumn(machineHeading, Align::left, [](const RunSet& set, const Entry& e) {
        return set.machines[e.machine].label;
    });
}

// The spread, and the conditions the run's report names: how far its times
// can be trusted.
std::string spreadOnly(const RunSet&, const Entry& e)
{
    const Spread& s = e.figures.largestSpread;
    return s.clockStep ? "clock step"
                       : formatted("%.1f%%", 100 * s.largest) + (s.noisy ? " noisy" : "");
}

std::string spreadCell(const RunSet& set, const Entry& e)
{
    const std::vector<std::string>& flags = e.figures.conditions;
    return flags.empty() ? spreadOnly(set, e) : spreadOnly(set, e) + "; " + joined(flags);
}

std::string checksCell(const RunSet&, const Entry& e)
{
    return e.figures.verdict.ok ? "ok" : "BAD: " + joined(e.figures.verdict.problems);
}

// The best passes at the sizes of tableRows().
void addTimes(std::vector<RunColumn>& columns)
{
    const std::string ms = "ms";
    const std::string passes = formatted("best of %d passes, ", logformat::passes) + ms;
    for (const int r : tableRows())
        for (int p = 0; p < logformat::precisions; ++p)
            columns.push_back(figureColumn(
                sizeLabel(r) + " " + logformat::precisionName(p), ms, passes,
                [r, p](const RunSet&, const Entry& e) {
                    const double t =
                        e.figures.best[static_cast<std::size_t>(r)][static_cast<std::size_t>(p)];
                    return t > 0 ? formatted("%.3f", t) : std::string("-");
                }));
}

// The best passes at the sizes of tableRows(), and MFLOPS at the last.
void addFigures(std::vector<RunColumn>& columns)
{
    addTimes(columns);
    const std::string mflops = "MFLOPS";
    for (int p = 0; p < logformat::precisions; ++p)
        columns.push_back(
            figureColumn(sizeLabel(logformat::lastRow) + " " + logformat::precisionName(p), mflops,
                         mflops, [p](const RunSet&, const Entry& e) {
                             const double rate =
                                 e.figures.mflops[logformat::lastRow][static_cast<std::size_t>(p)];
                             return rate > 0 ? formatted("%.1f", rate) : std::string("-");
                         }));
}

Value none() { return {}; }
Value whole(double v) { return {Value::whole, v, {}}; }
Value real(double v) { return {Value::real, v, {}}; }
Value text(std::string s) { return {Value::text, 0, std::move(s)}; }

bool hasData(const CompareRow& r) { return r.finding != Finding::noData; }

std::string printed(const char* format, const Value& v, const char* noneText)
{
    switch (v.kind) {
    case Value::none:
        return noneText;
    case Value::whole:
    case Value::real:
        return formatted(format, v.number);
    case Value::text:
        return v.string;
    case Value::truth:
        break;
    }
    return v.number != 0 ? "true" : "false";
}

} // namespace

std::string headingWithUnit(const Column& c)
{
    return c.unit.empty() ? c.heading : c.heading + " " + c.unit;
}

std::string tableHeading(const Column& c)
{
    return c.group.empty() ? headingWithUnit(c) : c.heading;
}

std::vector<int> tableRows() { return {0, rowOfK(noisyFromK), logformat::lastRow}; }

std::vector<RunColumn> runColumns(bool withFiles)
{
    std::vector<RunColumn> c = {
        numberColumn(),
        runColumn("start", Align::left,
                  [](const RunSet&, const Entry& e) { return e.figures.start; }),
        programColumn(), machineColumn(),
        runColumn("cpu", Align::left,
                  [](const RunSet&, const Entry& e) { return clip(e.run.cpu, 40); })};
    if (withFiles)
        c.push_back(runColumn("file:line", Align::left, [](const RunSet& set, const Entry& e) {
            return printable(set.files[e.file]) + ":" + std::to_string(e.run.line);
        }));
    addFigures(c);
    c.push_back(runColumn("spread", Align::left, spreadCell));
    c.push_back(runColumn("checks", Align::left, checksCell));
    return c;
}

std::vector<RunColumn> narrowRunColumns()
{
    std::vector<RunColumn> c = {numberColumn(), programColumn(), machineColumn()};
    addTimes(c);
    c.push_back(runColumn("spread", Align::left, spreadOnly));
    c.push_back(runColumn("checks", Align::left, [](const RunSet&, const Entry& e) {
        return std::string(e.figures.verdict.ok ? "ok" : "BAD");
    }));
    return c;
}

std::vector<std::string> runCells(const std::vector<RunColumn>& columns, const RunSet& set,
                                  const Entry& e)
{
    std::vector<std::string> cells;
    cells.reserve(columns.size());
    for (const RunColumn& c : columns)
        cells.push_back(c.cell(set, e));
    return cells;
}

const std::vector<PassColumn>& passColumns()
{
    static const std::vector<PassColumn> columns = {
        {"run", nullptr, [](const Entry& e, const Pass&) { return std::to_string(e.id); }},
        {"date", [](const RunSet&, const Entry& e) { return csvField(e.figures.start); }, nullptr},
        {"program", [](const RunSet&, const Entry& e) { return csvField(e.run.program); }, nullptr},
        {"version", [](const RunSet&, const Entry& e) { return csvField(e.run.version); }, nullptr},
        {"cpu", [](const RunSet&, const Entry& e) { return csvField(e.run.cpu); }, nullptr},
        {"size_k", nullptr,
         [](const Entry&, const Pass& p) { return std::to_string(logformat::sizeK(p.row)); }},
        {"precision", nullptr,
         [](const Entry&, const Pass& p) {
             return std::string(logformat::precisionName(p.precision));
         }},
        {"pass", nullptr, [](const Entry&, const Pass& p) { return std::to_string(p.pass + 1); }},
        {"ms", nullptr, [](const Entry&, const Pass& p) { return formatted("%.3f", p.ms); }},
        {"mflops", nullptr,
         [](const Entry&, const Pass& p) {
             return p.ms > 0 ? formatted("%.1f", mflops(logformat::sizeK(p.row), p.ms))
                             : std::string();
         }},
        {"file", [](const RunSet& set, const Entry& e) { return csvField(set.files[e.file]); },
         nullptr},
        {"machine",
         [](const RunSet& set, const Entry& e) { return csvField(set.machines[e.machine].label); },
         nullptr},
        {"kernel",
         [](const RunSet& set, const Entry& e) { return csvField(set.machines[e.machine].kernel); },
         nullptr},
        {"conditions",
         [](const RunSet&, const Entry& e) { return csvField(joined(e.figures.conditions, ";")); },
         nullptr},
    };
    return columns;
}

const std::vector<CompareColumn>& compareColumns()
{
    constexpr unsigned all = inTables | inCsv | inJson;
    constexpr Align R = Align::right;
    constexpr Align L = Align::left;
    using Row = const CompareRow&;
    // One row a column: heading, unit, alignment, group; key, where shown,
    // number formats of the tables and of CSV; the value.
    // clang-format off
    static const std::vector<CompareColumn> columns = {
        {{"size", "", R, ""}, "size_k", all, "%.0fK", "%.0f",
         [](Row r) { return whole(logformat::sizeK(r.row)); }},
        {{"prec", "", L, ""}, "precision", all, "", "",
         [](Row r) { return text(logformat::precisionName(r.precision)); }},
        {{"passes A", "", R, ""}, "passes_a", all, "%.0f", "%.0f",
         [](Row r) { return whole(static_cast<double>(r.passesA)); }},
        {{"passes B", "", R, ""}, "passes_b", all, "%.0f", "%.0f",
         [](Row r) { return whole(static_cast<double>(r.passesB)); }},
        {{"median A", "ms", R, ""}, "median_ms_a", all, "%.3f", "%.3f",
         [](Row r) { return r.passesA > 0 ? real(r.medianA) : none(); }},
        {{"median B", "ms", R, ""}, "median_ms_b", all, "%.3f", "%.3f",
         [](Row r) { return r.passesB > 0 ? real(r.medianB) : none(); }},
        {{"B/A", "", R, ""}, "ratio_b_a", all, "%.3f", "%.6f",
         [](Row r) { return hasData(r) ? real(r.ratio) : none(); }},
        {{"", "", R, ""}, "u", inJson, "", "",
         [](Row r) { return hasData(r) ? real(r.test.u) : none(); }},
        {{"p", "", R, ""}, "p", all, pValueFormat, pValueFormat,
         [](Row r) { return hasData(r) ? real(r.test.p) : none(); }},
        {{"", "", R, ""}, "alpha", inCsv, "", "%g",
         [](Row) { return real(significanceLevel); }},
        {{"", "", R, ""}, "smallest_p", inJson, "", "",
         [](Row r) { return hasData(r) ? real(r.test.smallestP) : none(); }},
        {{"", "", L, ""}, "exact", inJson, "", "",
         [](Row r) { return Value{Value::truth, r.test.exact ? 1.0 : 0.0, {}}; }},
        {{"finding", "", L, ""}, "finding", all, "", "",
         [](Row r) { return text(findingText(r.finding)); }},
    };
    // clang-format on
    return columns;
}

std::vector<CompareColumn> compareColumns(Shows where)
{
    std::vector<CompareColumn> shown;
    for (const CompareColumn& c : compareColumns())
        if ((c.shows & where) != 0)
            shown.push_back(c);
    return shown;
}

std::vector<std::string> tableCells(const std::vector<CompareColumn>& columns, const CompareRow& r)
{
    std::vector<std::string> cells;
    for (const CompareColumn& c : columns)
        cells.push_back(tableCell(c, r));
    return cells;
}

std::string tableCell(const CompareColumn& c, const CompareRow& r)
{
    return printed(c.tableFormat, c.value(r), "-");
}

std::string csvCell(const CompareColumn& c, const CompareRow& r)
{
    return printed(c.csvFormat, c.value(r), "");
}

std::string passHeader()
{
    std::vector<std::string> keys;
    for (const PassColumn& c : passColumns())
        keys.push_back(c.key);
    return joined(keys, ",");
}

std::string compareHeader()
{
    std::vector<std::string> keys;
    for (const CompareColumn& c : compareColumns(inCsv))
        keys.push_back(c.key);
    return joined(keys, ",");
}

} // namespace fftlog
