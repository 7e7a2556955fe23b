// The blocks of the run document and of the comparison's, in their order.
#include "fftlog/write/document.hpp"

#include "fftlog/chart/charts.hpp"
#include "fftlog/write/summary.hpp"
#include "fftlog/write/texts.hpp"

#include <algorithm>
#include <utility>

namespace fftlog {

namespace {

Block heading(std::string text) { return {Part::heading, {}, {std::move(text)}, false, {}, {}}; }

Block linesBlock(Part part, std::string name, std::vector<std::string> lines, bool wraps = false)
{
    return {part, std::move(name), std::move(lines), wraps, {}, {}};
}

Block tableBlock(Part part, std::string name, std::vector<Column> columns, TextRows rows)
{
    Block block = linesBlock(part, std::move(name), {});
    block.table.columns = std::move(columns);
    block.table.rows = std::move(rows);
    return block;
}

Block chartBlock(std::string svg) { return {Part::chart, "chart", {}, false, {}, std::move(svg)}; }

// The page's second run table: a row per run of what the narrow columns
// leave out (the start, the CPU, file:line, MFLOPS), led by the run's
// number.
std::vector<RunColumn> restColumns(bool withFiles)
{
    const std::vector<RunColumn> narrow = narrowRunColumns();
    std::vector<RunColumn> rest = {narrow.front()};
    for (const RunColumn& c : runColumns(withFiles))
        if (std::none_of(narrow.begin(), narrow.end(), [&](const RunColumn& n) {
                return headingWithUnit(n) == headingWithUnit(c);
            }))
            rest.push_back(c);
    return rest;
}

// The narrow columns' machine column gives way where a terminal is too
// narrow for the table.
void yieldMachines(Table& table, const RunSet& set)
{
    const auto column = std::find_if(table.columns.begin(), table.columns.end(),
                                     [](const Column& c) { return c.heading == machineHeading; });
    if (column == table.columns.end())
        return;
    table.yielding = static_cast<std::size_t>(column - table.columns.begin());
    for (const Machine& m : set.machines)
        table.yieldingTexts.push_back(m.label);
}

} // namespace

void render(Document document, const Dialect& dialect, const Put& put)
{
    bool first = true;
    const Put tracked = [&](std::string_view text) {
        first = first && text.empty();
        put(text);
    };
    for (Block& block : document)
        dialect.write(std::move(block), first, tracked);
}

RunDocument::RunDocument(RunLayout layout, const WriterOptions& options)
    : problems_(layout != RunLayout::wide), fit_(layout == RunLayout::narrow),
      chart_(layout == RunLayout::page), source_(options.source)
{
    if (layout == RunLayout::wide)
        tables_.push_back({"runs", runColumns(options.withFiles), {}});
    else
        tables_.push_back({"runs", narrowRunColumns(), {}});
    if (layout == RunLayout::page)
        tables_.push_back({"runs-rest", restColumns(options.withFiles), {}});
}

void RunDocument::add(const RunSet& set, const Entry& e)
{
    for (RunTable& table : tables_)
        table.rows.add(runCells(table.columns, set, e));
    if (problems_)
        for (std::string& line : runProblems(e))
            problemLines_.push_back(std::move(line));
    notes_.add(e);
    ++runs_;
}

Document RunDocument::end(const RunSet& set)
{
    Document d = {heading("Runs")};
    for (RunTable& t : tables_) {
        Block table =
            tableBlock(Part::runs, t.name, {t.columns.begin(), t.columns.end()}, std::move(t.rows));
        if (fit_)
            yieldMachines(table.table, set);
        d.push_back(std::move(table));
    }
    d.push_back(linesBlock(Part::problems, "problem", std::move(problemLines_), fit_));
    d.push_back(linesBlock(Part::notes, "note", notes_.texts(), fit_));
    d.push_back(heading("Machines"));
    d.push_back(linesBlock(Part::machines, "machine", machineLines(set)));
    if (chart_) {
        d.push_back(heading("Speed against size"));
        d.push_back(chartBlock(formatSvg(set, source_)));
    }
    return d;
}

Document comparisonDocument(const RunSet& set, const Comparison& c, bool chart,
                            const std::string& source)
{
    Document d = {
        heading("Comparison"),
        linesBlock(Part::sides, "side",
                   {sideLine(set, "A", c.selectorA, c.a), sideLine(set, "B", c.selectorB, c.b)}),
        linesBlock(Part::method, "method", methodLines())};
    const std::vector<CompareColumn> columns = compareColumns(inTables);
    TextRows rows;
    for (const CompareRow& r : c.rows)
        rows.add(tableCells(columns, r));
    d.push_back(tableBlock(Part::comparison, "comparison", {columns.begin(), columns.end()},
                           std::move(rows)));
    for (const Summary& s : summaries())
        d.push_back(linesBlock(Part::summary, s.name, {s.line(set, c)}));
    d.push_back(linesBlock(Part::notes, "note", comparisonNotes(set, c)));
    if (chart)
        d.push_back(chartBlock(formatCompareSvg(c, source)));
    return d;
}

namespace {

class DocumentWriter : public Writer {
public:
    DocumentWriter(Put put, const WriterOptions& options, RunLayout layout, const Dialect& dialect)
        : put_(std::move(put)), dialect_(dialect), runs_(layout, options),
          comparing_(options.comparing)
    {}

    void run(const RunSet& set, const Entry& e) override
    {
        if (!comparing_)
            runs_.add(set, e);
    }

    void end(const RunSet& set, const Comparison* comparison) override
    {
        if (!comparing_)
            render(runs_.end(set), dialect_, put_);
        else if (comparison != nullptr)
            render(comparisonDocument(set, *comparison), dialect_, put_);
    }

private:
    Put put_;
    const Dialect& dialect_;
    RunDocument runs_;
    bool comparing_;
};

} // namespace

std::unique_ptr<Writer> documentWriter(Put put, const WriterOptions& options, RunLayout layout,
                                       const Dialect& dialect)
{
    return std::make_unique<DocumentWriter>(std::move(put), options, layout, dialect);
}

} // namespace fftlog
