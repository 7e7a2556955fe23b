// The text table of the runs, and the comparison as text: the documents
// (document.hpp) in plain text, each table's columns as wide as their cells.
#include "fftlog/text/texttable.hpp"
#include "fftlog/text/textutil.hpp"
#include "fftlog/write/document.hpp"

#include <algorithm>
#include <map>

namespace fftlog {

namespace {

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

// The columns of a table: no gap before the first, a wider one where a
// group begins or ends.
TextTable textTable(Table& t)
{
    TextTable table;
    const std::vector<Column>& columns = t.columns;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const std::size_t gap = c == 0 ? 0 : columns[c].group != columns[c - 1].group ? 3 : 2;
        table.column(tableHeading(columns[c]),
                     columns[c].align == Align::right ? TextTable::right : TextTable::left, gap);
    }
    table.rows(std::move(t.rows));
    return table;
}

// The titles of the column groups, each centred in a rule over its columns;
// none for a table without groups.
std::string groupTitles(const TextTable& table, const std::vector<Column>& columns)
{
    std::string out;
    if (std::all_of(columns.begin(), columns.end(),
                    [](const Column& c) { return c.group.empty(); }))
        return out;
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

// The yielding column takes what the other columns leave of the terminal: a
// longer text is cut in the middle there, told apart from the others, and
// stands whole in the lines below (the machine lines).
void fitTerminal(TextTable& table, const Table& t)
{
    if (t.yielding == Table::none)
        return;
    const std::size_t col = t.yielding;
    const std::size_t others = table.lineWidth() - table.width(col);
    const std::size_t room = std::max(textWidth(t.columns[col].heading),
                                      terminalColumns > others ? terminalColumns - others : 0);
    if (table.width(col) <= room)
        return;
    const std::vector<std::string> cut = distinct(t.yieldingTexts, room);
    std::map<std::string, std::string, std::less<>> cells;
    for (std::size_t k = 0; k < cut.size(); ++k)
        cells[t.yieldingTexts[k]] = cut[k];
    table.narrow(col, room, [cells = std::move(cells)](std::string_view text) {
        const auto found = cells.find(text);
        return found != cells.end() ? found->second : std::string(text);
    });
}

class TextDialect : public Dialect {
public:
    void write(Block block, bool, const Put& put) const override
    {
        switch (block.part) {
        case Part::runs: {
            TextTable table = textTable(block.table);
            fitTerminal(table, block.table);
            put(groupTitles(table, block.table.columns));
            table.write(put);
            return;
        }
        case Part::comparison:
            // Between blank lines.
            put("\n");
            textTable(block.table).write(put);
            put("\n");
            return;
        case Part::heading:
        case Part::chart:
            return;
        default:
            // One a line, as wide as it is (a machine line whole, to find
            // and copy), or wrapped to the terminal.
            for (const std::string& line : block.lines)
                put(block.wraps ? wrappedLine(line) : line + "\n");
        }
    }
};

} // namespace

const Dialect& textDialect()
{
    static const TextDialect dialect;
    return dialect;
}

std::unique_ptr<Writer> tableWriter(Put put, const WriterOptions& options)
{
    return documentWriter(std::move(put), options,
                          options.wide ? RunLayout::wide : RunLayout::narrow, textDialect());
}

} // namespace fftlog
