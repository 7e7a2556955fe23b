// fftlog's documents: what the text table, Markdown and the page show of the
// runs and of a comparison, built once as blocks (the tables, the sides of
// a comparison, its method, the summary lines, the notes, the machine
// lines, a chart).  Which blocks a document has, and in what order, is said
// here alone; each dialect (table.cpp, markdown.cpp, html.cpp) only writes
// the blocks in its own syntax and escapes their text.
#pragma once

#include "fftlog/compare.hpp"
#include "fftlog/runset.hpp"
#include "fftlog/text/texttable.hpp"
#include "fftlog/write/columns.hpp"
#include "fftlog/write/notes.hpp"
#include "fftlog/write/writer.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace fftlog {

// What a block is.
enum class Part {
    heading,    // a heading of the page, its one line
    sides,      // who each side of a comparison is
    method,     // what the comparison's figures are
    runs,       // a table of runs
    comparison, // the comparison's table: a row per size and precision
    summary,    // a figure that sums the comparison up (summary.hpp)
    problems,   // what a narrow run table's columns leave out of its runs
    notes,      // what the flags in a table mean; what a comparison must add
    machines,   // a line per machine
    chart,      // an SVG chart
};

// A table's columns and rows.  Its `yielding` column gives way where the
// table would be wider than a terminal; `yieldingTexts` holds every text
// that column's cells may hold, so that each can be cut apart from the
// others.
struct Table {
    static constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::vector<Column> columns;
    TextRows rows;
    std::size_t yielding = none;
    std::vector<std::string> yieldingTexts;
};

struct Block {
    Part part = Part::notes;
    std::string name;               // what the block is called: the page's class for it
    std::vector<std::string> lines; // its lines of text, each an item or a paragraph
    bool wraps = false;             // its lines wrap where they would pass a terminal's width
    Table table;                    // of runs and comparison
    std::string svg;                // of a chart
};
using Document = std::vector<Block>;

// A format's syntax: how it writes each kind of block, and how it escapes
// text.
class Dialect {
public:
    virtual ~Dialect() = default;
    // Writes `block`; `first` where nothing of its document is written
    // before it.
    virtual void write(Block block, bool first, const Put& put) const = 0;
};

// The dialects, each defined in its format's file: plain text (table.cpp),
// Markdown (markdown.cpp) and HTML (html.cpp).  A new document is rendered
// in each without a change to them.
const Dialect& textDialect();
const Dialect& markdownDialect();
const Dialect& htmlDialect();

// Writes every block of the document in the dialect, in order.
void render(Document document, const Dialect& dialect, const Put& put);

// The run document of each output: its tables' columns, and what goes
// with them.
enum class RunLayout {
    narrow, // the text table: the columns that fit a terminal, the problems
            // under it, its machine column and its lines fitted to the width
    wide,   // the text table of --wide, and Markdown: every column
    page,   // the page: the narrow columns, then a table of the rest, the
            // problems, and the chart
};

// The document of the runs, built as they are read: each run's rows go into
// the tables at once, the notes, the machines and the chart follow at the
// end.
class RunDocument {
public:
    RunDocument(RunLayout layout, const WriterOptions& options);
    void add(const RunSet& set, const Entry& entry);
    std::size_t runs() const { return runs_; }
    // The document, once every run is added.
    Document end(const RunSet& set);

private:
    struct RunTable {
        std::string name;
        std::vector<RunColumn> columns;
        TextRows rows;
    };
    std::vector<RunTable> tables_;
    bool problems_;
    bool fit_; // to a terminal's width
    bool chart_;
    std::string source_;
    std::vector<std::string> problemLines_;
    RunNotes notes_;
    std::size_t runs_ = 0;
};

// The document of a comparison: who each side is, the method, the table,
// the summary lines and the notes, and where `chart` the ratio chart (with
// `source`, the logs' names).
Document comparisonDocument(const RunSet& set, const Comparison& c, bool chart = false,
                            const std::string& source = {});

// The writer of a dialect's documents: the runs, or with --compare the
// comparison instead.
std::unique_ptr<Writer> documentWriter(Put put, const WriterOptions& options, RunLayout layout,
                                       const Dialect& dialect);

} // namespace fftlog
