// Markdown: the run table, or the comparison, as pipe tables, the way
// results are pasted into forums, issues and wikis.
#include "fftlog/write/cells.hpp"
#include "fftlog/write/columns.hpp"
#include "fftlog/write/writer.hpp"

namespace fftlog {

namespace {

// A line of its own: Markdown runs lines that no blank line parts into one
// paragraph.
void paragraph(std::string& out, const std::string& text)
{
    out.push_back('\n');
    out.append(text);
    out.push_back('\n');
}

// A pipe-table cell: a '|' would end it.
std::string cell(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '|')
            out += '\\';
        out += c;
    }
    return out;
}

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
                out += "- " + line + "\n";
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
            out += side;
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
