// The columns of fftlog's tables, each described once: its heading, unit,
// alignment and group, and how its cell is made.  The run table's columns
// are read by the text table, Markdown and the page (document.hpp); the
// CSV's of the passes by CSV and the help text; the comparison's by the
// three tables, CSV and JSON's comparison rows.  None of them counts
// columns: a new column is one row here.  JSON's run object is not made
// from these: it holds every figure whole, not the tables' cells, and
// json.cpp lists its members.
#pragma once

#include "fftlog/compare.hpp"
#include "fftlog/runset.hpp"

#include <functional>
#include <string>
#include <vector>

namespace fftlog {

enum class Align { left, right };

// How a column is headed and set.  Markdown heads it "heading unit"; the
// text table says the unit in the title of the column's group instead, and
// so for a column of no group heads it like Markdown.  Neighbouring columns
// with one group title are a group: the text table draws the title over
// them and sets the group off by a wider gap.
struct Column {
    std::string heading;
    std::string unit;
    Align align = Align::left;
    std::string group;
};

// "heading unit", or the heading alone for a column without a unit.
std::string headingWithUnit(const Column& column);
// The heading as the text table shows it.
std::string tableHeading(const Column& column);

// ---------------------------------------------------------- the run table

// One line per run: number, start date, program, machine, CPU (and
// file:line with several logs), the best pass at each of tableRows() in
// both precisions, MFLOPS at the last size, the spread and the verdict.
struct RunColumn : Column {
    std::function<std::string(const RunSet&, const Entry&)> cell;
};
std::vector<RunColumn> runColumns(bool withFiles);
// The heading of the machine column.
inline constexpr char machineHeading[] = "machine";
// What fits a terminal of 100 columns, the text table's default: number,
// program, machine, the best passes, the spread and "ok" or "BAD" (the
// table names the problems, and the conditions a report names, under it).
// The CPU is listed under the table with its machine, and MFLOPS restate
// the times; --wide, Markdown and the page (in two tables) show every
// column.
std::vector<RunColumn> narrowRunColumns();
std::vector<std::string> runCells(const std::vector<RunColumn>& columns, const RunSet& set,
                                  const Entry& entry);

// The sizes whose best passes the run table shows: the first, the first
// from which the spread counts, and the last.
std::vector<int> tableRows();

// ------------------------------------------------- the CSV of the passes

// One row per run, size, precision and pass.  A column's cell is the same
// for every pass of a run (`ofRun`) or its own for each pass (`ofPass`).
struct Pass {
    int row = 0;
    int precision = 0;
    int pass = 0; // from 0
    double ms = 0;
};
struct PassColumn {
    const char* key;
    std::string (*ofRun)(const RunSet& set, const Entry& entry);
    std::string (*ofPass)(const Entry& entry, const Pass& pass);
};
const std::vector<PassColumn>& passColumns();

// ------------------------------------------------------- the comparison

// A figure of a comparison row, typed, so that each format prints it its
// own way.  `none` (a side without passes): "-" in the tables, empty in
// CSV, null in JSON.
struct Value {
    enum Kind { none, whole, real, text, truth } kind = none;
    double number = 0; // whole, real; truth: 0 or 1
    std::string string;
};

// Where a comparison column appears.
enum Shows : unsigned { inTables = 1, inCsv = 2, inJson = 4 };

// One column of the comparison, one row per size and precision.  `key` is
// its CSV heading and JSON member; the formats print a number with
// printf: `tableFormat` in the text table and Markdown, `csvFormat` in CSV
// (JSON writes the number itself).
struct CompareColumn : Column {
    const char* key = "";
    unsigned shows = 0;
    const char* tableFormat = "";
    const char* csvFormat = "";
    Value (*value)(const CompareRow& row) = nullptr;
};
const std::vector<CompareColumn>& compareColumns();
// Those that `where` shows, in order.
std::vector<CompareColumn> compareColumns(Shows where);
std::string tableCell(const CompareColumn& column, const CompareRow& row);
std::string csvCell(const CompareColumn& column, const CompareRow& row);
// The cells of a row in the text table and Markdown.
std::vector<std::string> tableCells(const std::vector<CompareColumn>& columns,
                                    const CompareRow& row);

// The keys of the columns in a CSV file, comma-separated: its header line
// without the newline, and what the help text names.
std::string passHeader();
std::string compareHeader();

} // namespace fftlog
