// Markdown: the run table, or the comparison, as pipe tables, the way
// results are pasted into forums, issues and wikis.
#include "fftlog/write/cells.hpp"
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

// The heading line and the alignment line: `right` says which columns hold
// figures.
std::string tableHead(const std::vector<std::string>& headings, const std::vector<bool>& right)
{
    std::string align = "|";
    for (const bool r : right)
        align += r ? " ---: |" : " :--- |";
    return tableLine(headings) + align + "\n";
}

class MarkdownWriter : public Writer {
public:
    MarkdownWriter(Put put, const WriterOptions& options)
        : put_(std::move(put)), withFiles_(options.withFiles), comparing_(options.comparing)
    {}

    void run(const RunSet& set, const Entry& e) override
    {
        if (comparing_)
            return;
        if (first_)
            put_(runTableHead());
        first_ = false;
        put_(tableLine(runCells(set, e, withFiles_)));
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
    // The time columns say "ms" and the rates "MFLOPS", which the text
    // table says in its group titles.
    std::string runTableHead() const
    {
        std::vector<std::string> headings = runHeadings(withFiles_);
        const std::size_t firstTime = firstTimeColumn(withFiles_);
        const std::size_t times = 2 * tableRows().size();
        std::vector<bool> right(headings.size(), false);
        right[0] = true;
        for (std::size_t c = firstTime; c < firstTime + times + 2; ++c) {
            headings[c] += c < firstTime + times ? " ms" : " MFLOPS";
            right[c] = true;
        }
        return tableHead(headings, right);
    }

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
        const std::vector<std::string> headings = compareHeadings();
        std::vector<bool> right(headings.size(), true);
        right[1] = false;
        right[headings.size() - 1] = false;
        out.push_back('\n');
        out += tableHead(headings, right);
        for (const CompareRow& r : c.rows)
            out += tableLine(compareCells(r));
        paragraph(out, geomeanLine(c));
        for (const std::string& note : comparisonNotes(set, c))
            paragraph(out, note);
        return out;
    }

    Put put_;
    bool withFiles_;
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
