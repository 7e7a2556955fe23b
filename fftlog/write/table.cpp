// The text table of the runs, and the comparison as text.
#include "fftlog/text/texttable.hpp"
#include "fftlog/write/cells.hpp"
#include "fftlog/write/columns.hpp"
#include "fftlog/write/writer.hpp"

#include <algorithm>

namespace fftlog {

namespace {

// The columns of a table: no gap before the first, a wider one where a
// group begins or ends.
template <class C> void setColumns(TextTable& table, const std::vector<C>& columns)
{
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const std::size_t gap = c == 0 ? 0 : columns[c].group != columns[c - 1].group ? 3 : 2;
        table.column(tableHeading(columns[c]),
                     columns[c].align == Align::right ? TextTable::right : TextTable::left, gap);
    }
}

// The titles of the column groups, each centred in a rule over its columns.
std::string groupTitles(const TextTable& table, const std::vector<RunColumn>& columns)
{
    std::string out;
    for (std::size_t from = 0; from < columns.size();) {
        std::size_t to = from;
        while (to + 1 < columns.size() && columns[to + 1].group == columns[from].group)
            ++to;
        const std::string& title = columns[from].group;
        if (!title.empty()) {
            const std::size_t begin = table.start(from);
            const std::size_t span = table.start(to) + table.width(to) - begin;
            out.append(begin - std::min(begin, out.size()), ' ');
            const std::size_t dashes = span > title.size() + 2 ? span - title.size() - 2 : 0;
            out.append(dashes / 2, '-');
            out += " " + title + " ";
            out.append(dashes - dashes / 2, '-');
        }
        from = to + 1;
    }
    return out + "\n";
}

class TableWriter : public Writer {
public:
    TableWriter(Put put, const WriterOptions& options)
        : put_(std::move(put)), columns_(runColumns(options.withFiles)),
          comparing_(options.comparing)
    {
        setColumns(table_, columns_);
    }

    void run(const RunSet& set, const Entry& e) override
    {
        if (comparing_)
            return;
        table_.row(runCells(columns_, set, e));
        flags_.add(e);
    }

    void end(const RunSet& set, const Comparison* comparison) override
    {
        if (!comparing_)
            runTable(set);
        else if (comparison != nullptr)
            compared(set, *comparison);
    }

private:
    void runTable(const RunSet& set)
    {
        put_(groupTitles(table_, columns_));
        table_.write(put_);
        for (const std::string& note : runNotes(flags_))
            put_(note + "\n");
        for (const std::string& line : machineLines(set))
            put_(line + "\n");
    }

    void compared(const RunSet& set, const Comparison& c)
    {
        std::string out = sideLine(set, "A", c.selectorA, c.a) + "\n" +
                          sideLine(set, "B", c.selectorB, c.b) + "\n";
        for (const std::string& line : methodLines())
            out += line + "\n";
        out += "\n";
        const std::vector<CompareColumn> columns = compareColumns(inTables);
        TextTable table;
        setColumns(table, columns);
        for (const CompareRow& r : c.rows)
            table.row(tableCells(columns, r));
        out += table.text() + "\n" + geomeanLine(c) + "\n";
        for (const std::string& note : comparisonNotes(set, c))
            out += note + "\n";
        put_(out);
    }

    Put put_;
    std::vector<RunColumn> columns_;
    bool comparing_;
    TextTable table_;
    RunFlags flags_;
};

} // namespace

std::unique_ptr<Writer> tableWriter(Put put, const WriterOptions& options)
{
    return std::make_unique<TableWriter>(std::move(put), options);
}

} // namespace fftlog
