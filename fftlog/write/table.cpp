// The text table of the runs, and the comparison as text.
#include "fftlog/text/texttable.hpp"
#include "fftlog/write/cells.hpp"
#include "fftlog/write/writer.hpp"

#include <algorithm>

namespace fftlog {

namespace {

class TableWriter : public Writer {
public:
    TableWriter(Put put, const WriterOptions& options)
        : put_(std::move(put)), withFiles_(options.withFiles), comparing_(options.comparing)
    {
        const std::vector<std::string> headings = runHeadings(withFiles_);
        const std::size_t firstTime = firstTimeColumn(withFiles_);
        for (std::size_t c = 0; c < headings.size(); ++c) {
            // Times and MFLOPS right-aligned, each group set off by a wider gap.
            const bool figure = c >= firstTime && c + 2 < headings.size();
            const bool groupStart = c == firstTime || c == firstTime + 2 * tableRows().size();
            const std::size_t gap = c == 0 ? 0 : groupStart || c + 2 == headings.size() ? 3 : 2;
            table_.column(headings[c], figure || c == 0 ? TextTable::right : TextTable::left, gap);
        }
    }

    void run(const RunSet& set, const Entry& e) override
    {
        if (comparing_)
            return;
        table_.row(runCells(set, e, withFiles_));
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
        // Group titles centred in rules over the time and MFLOPS columns.
        const std::size_t firstTime = firstTimeColumn(withFiles_);
        const std::size_t times = 2 * tableRows().size();
        std::string out;
        auto group = [&](const std::string& title, std::size_t from, std::size_t to) {
            const std::size_t begin = table_.start(from);
            const std::size_t span = table_.start(to) + table_.width(to) - begin;
            out.append(begin - std::min(begin, out.size()), ' ');
            const std::size_t dashes = span > title.size() + 2 ? span - title.size() - 2 : 0;
            out.append(dashes / 2, '-');
            out += " " + title + " ";
            out.append(dashes - dashes / 2, '-');
        };
        group("best of " + std::to_string(logformat::passes) + " passes, ms", firstTime,
              firstTime + times - 1);
        group("MFLOPS", firstTime + times, firstTime + times + 1);
        put_(out + "\n");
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
        TextTable table;
        const std::vector<std::string> headings = compareHeadings();
        for (std::size_t k = 0; k < headings.size(); ++k)
            table.column(headings[k],
                         k == 1 || k + 1 == headings.size() ? TextTable::left : TextTable::right,
                         k == 0 ? 0 : 2);
        for (const CompareRow& r : c.rows)
            table.row(compareCells(r));
        out += table.text() + "\n" + geomeanLine(c) + "\n";
        for (const std::string& note : comparisonNotes(set, c))
            out += note + "\n";
        put_(out);
    }

    Put put_;
    bool withFiles_;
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
