// The text table of the runs, and the comparison as text.
#include "fftlog/text/texttable.hpp"
#include "fftlog/text/textutil.hpp"
#include "fftlog/write/cells.hpp"
#include "fftlog/write/columns.hpp"
#include "fftlog/write/writer.hpp"

#include <algorithm>
#include <map>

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

// The narrow table fits a terminal of this many columns, its notes too:
// they wrap at blanks, the lines after the first indented.
constexpr std::size_t terminalColumns = 100;
constexpr std::size_t wrapIndent = 4;

std::string wrappedLine(const std::string& text)
{
    std::string out;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t blank = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, blank - at);
        at = blank + 1;
        if (!line.empty() && textWidth(line) + 1 + textWidth(word) > terminalColumns) {
            out += line + "\n";
            line = std::string(wrapIndent, ' ') + word;
        } else {
            line += (line.empty() ? "" : " ") + word;
        }
    }
    return out + line + "\n";
}

class TableWriter : public Writer {
public:
    TableWriter(Put put, const WriterOptions& options)
        : put_(std::move(put)),
          columns_(options.wide ? runColumns(options.withFiles) : narrowRunColumns()),
          comparing_(options.comparing), wide_(options.wide)
    {
        setColumns(table_, columns_);
    }

    void run(const RunSet& set, const Entry& e) override
    {
        if (comparing_)
            return;
        table_.row(runCells(columns_, set, e));
        flags_.add(e);
        // The narrow table's checks column says only "BAD", and its spread
        // column not the conditions: what is wrong goes under it.
        if (!wide_)
            for (std::string& line : runProblems(e))
                problems_.push_back(std::move(line));
    }

    void end(const RunSet& set, const Comparison* comparison) override
    {
        if (!comparing_)
            runTable(set);
        else if (comparison != nullptr)
            compared(set, *comparison);
    }

private:
    // The narrow table's machine column takes what the other columns leave
    // of the terminal: a longer machine name is cut in the middle there, told
    // apart from the others, and stands whole in the machine lines below.
    void fitMachines(const RunSet& set)
    {
        const auto column = std::find_if(columns_.begin(), columns_.end(), [](const RunColumn& c) {
            return c.heading == machineHeading;
        });
        if (column == columns_.end())
            return;
        const auto col = static_cast<std::size_t>(column - columns_.begin());
        const std::size_t others = table_.lineWidth() - table_.width(col);
        const std::size_t room = std::max(textWidth(machineHeading),
                                          terminalColumns > others ? terminalColumns - others : 0);
        if (table_.width(col) <= room)
            return;
        std::vector<std::string> labels;
        for (const Machine& m : set.machines)
            labels.push_back(m.label);
        const std::vector<std::string> cut = distinct(labels, room);
        std::map<std::string, std::string, std::less<>> cells;
        for (std::size_t m = 0; m < labels.size(); ++m)
            cells[labels[m]] = cut[m];
        table_.narrow(col, room, [cells = std::move(cells)](std::string_view label) {
            const auto found = cells.find(label);
            return found != cells.end() ? found->second : std::string(label);
        });
    }

    void runTable(const RunSet& set)
    {
        if (!wide_)
            fitMachines(set);
        put_(groupTitles(table_, columns_));
        table_.write(put_);
        std::vector<std::string> notes = problems_;
        for (const std::string& note : runNotes(flags_))
            notes.push_back(note);
        for (const std::string& note : notes)
            put_(wide_ ? note + "\n" : wrappedLine(note));
        // One machine a line, as wide as its kernel line: a line to find
        // and copy whole.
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
    bool wide_;
    std::vector<std::string> problems_; // of the narrow table's BAD and flagged runs
    TextTable table_;
    RunFlags flags_;
};

} // namespace

std::unique_ptr<Writer> tableWriter(Put put, const WriterOptions& options)
{
    return std::make_unique<TableWriter>(std::move(put), options);
}

} // namespace fftlog
