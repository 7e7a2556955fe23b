// Markdown: the run table, or the comparison, as pipe tables, the way
// results are pasted into forums, issues and wikis.
#include "fftlog/write/cells.hpp"
#include "fftlog/write/columns.hpp"
#include "fftlog/write/writer.hpp"

#include <cctype>
#include <string_view>

namespace fftlog {

namespace {

// Whether text[at] is the '.' of "www." that would begin a link.
bool wwwDot(std::string_view text, std::size_t at)
{
    if (at < 3 || text[at] != '.')
        return false;
    for (std::size_t k = at - 3; k < at; ++k)
        if ((text[k] | 0x20) != 'w')
            return false;
    return at == 3 || std::isalnum(static_cast<unsigned char>(text[at - 4])) == 0;
}

// The text as Markdown that reads as the text itself, within a line: a
// backslash before every character to which GFM (and GitHub) give a
// meaning there (emphasis, code, strikethrough, links and images, HTML and
// entities, math; in a table's cell the '|' that would end it), and before
// the ':' of "scheme://" and the '.' of "www." that would begin a link.  An
// '@' would begin a mention or end the name of an e-mail link whatever
// escapes it ("debian-kernel@lists.debian.org" in Debian's kernel line): an
// empty comment after it, which shows as nothing, keeps it plain text.
std::string plain(std::string_view text, bool inCell = false)
{
    static constexpr std::string_view marks = "\\`*_~<>[]&!$";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (marks.find(c) != std::string_view::npos || (inCell && c == '|') ||
            (c == ':' && text.substr(i + 1, 2) == "//") || wwwDot(text, i))
            out += '\\';
        out += c;
        if (c == '@')
            out += "<!-- -->";
    }
    return out;
}

// A line of its own: Markdown runs lines that no blank line parts into one
// paragraph.
void paragraph(std::string& out, const std::string& text)
{
    out.push_back('\n');
    out.append(plain(text));
    out.push_back('\n');
}

// A pipe-table cell.
std::string cell(const std::string& text) { return plain(text, true); }

std::string tableLine(const std::vector<std::string>& cells)
{
    std::string line = "|";
    for (const std::string& c : cells) {
        line += ' ';
        line += cell(c);
        line += " |";
    }
    line += '\n';
    return line;
}

// The heading line, each heading with its unit, and the alignment line.
template <class C> std::string tableHead(const std::vector<C>& columns)
{
    std::vector<std::string> headings;
    std::string align = "|";
    for (const Column& c : columns) {
        headings.push_back(headingWithUnit(c));
        align += c.align == Align::right ? " ---: |" : " :--- |";
    }
    return tableLine(headings) + align + "\n";
}

class MarkdownWriter : public Writer {
public:
    MarkdownWriter(Put put, const WriterOptions& options)
        : put_(std::move(put)), columns_(runColumns(options.withFiles)),
          comparing_(options.comparing)
    {}

    void run(const RunSet& set, const Entry& e) override
    {
        if (comparing_)
            return;
        if (first_)
            put_(tableHead(columns_));
        first_ = false;
        put_(tableLine(runCells(columns_, set, e)));
        flags_.add(e);
    }

    void end(const RunSet& set, const Comparison* comparison) override
    {
        if (!comparing_) {
            std::string out;
            for (const std::string& note : runNotes(flags_))
                paragraph(out, note);
            out += "\n";
            for (const std::string& line : machineLines(set))
                out += "- " + plain(line) + "\n";
            put_(out);
        } else if (comparison != nullptr) {
            put_(compared(set, *comparison));
        }
    }

private:
    static std::string compared(const RunSet& set, const Comparison& c)
    {
        std::string out;
        for (const std::string& side :
             {sideLine(set, "A", c.selectorA, c.a), sideLine(set, "B", c.selectorB, c.b)}) {
            out += "- ";
            out += plain(side);
            out.push_back('\n');
        }
        for (const std::string& line : methodLines())
            paragraph(out, line);
        const std::vector<CompareColumn> columns = compareColumns(inTables);
        out.push_back('\n');
        out += tableHead(columns);
        for (const CompareRow& r : c.rows)
            out += tableLine(tableCells(columns, r));
        paragraph(out, geomeanLine(c));
        for (const std::string& note : comparisonNotes(set, c))
            paragraph(out, note);
        return out;
    }

    Put put_;
    std::vector<RunColumn> columns_;
    bool comparing_;
    bool first_ = true;
    RunFlags flags_;
};

} // namespace

std::unique_ptr<Writer> markdownWriter(Put put, const WriterOptions& options)
{
    return std::make_unique<MarkdownWriter>(std::move(put), options);
}

} // namespace fftlog
