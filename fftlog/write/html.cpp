// One self-contained HTML page: the run table, the chart as inline SVG,
// the machines and, with --compare, the comparison with its notes and its
// chart.  It holds no reference to any other file, font, script or
// address, so that it can be mailed or archived as it is.
#include "fftlog/write/html.hpp"
#include "fftlog/text/textutil.hpp"
#include "fftlog/write/cells.hpp"
#include "fftlog/write/chart.hpp"
#include "fftlog/write/columns.hpp"
#include "fftlog/write/writer.hpp"

#include <algorithm>

namespace fftlog {

namespace {

// Figures, headings and short texts stay on one line; a long text (a
// machine's or a file's name, a CPU, a line under a table) wraps, inside a
// word where it must, so that it never makes the page wider than its
// window.
constexpr const char* style =
    "body{font-family:'DejaVu Sans',Arial,Helvetica,sans-serif;font-size:14px;margin:24px;"
    "color:#222}"
    "table{border-collapse:collapse;margin:8px 0}"
    "th,td{border:1px solid #ccc;padding:3px 8px;white-space:nowrap}"
    "td.t{white-space:normal;overflow-wrap:anywhere}p{overflow-wrap:anywhere}"
    "th{background:#f0f0f0}td.r{text-align:right}"
    "div.scroll{overflow-x:auto}figure{margin:16px 0}svg{max-width:100%;height:auto}";
// A text cell of more characters than this may wrap (class "t").
constexpr std::size_t shortText = 20;

// The page's run tables fit a window of 1280 px: the columns that the text
// table fits into 100 (the run, program, machine, the best passes, the
// spread and "ok" or "BAD"), then a table of the rest (the start, the CPU,
// file:line, MFLOPS), each of its rows led by the run's number.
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

template <class C> std::string headRow(const std::vector<C>& columns)
{
    std::string out = "<tr>";
    for (const Column& c : columns)
        out += "<th>" + xml(headingWithUnit(c)) + "</th>";
    return out + "</tr>\n";
}

template <class C>
std::string bodyRow(const std::vector<C>& columns, const std::vector<std::string>& cells)
{
    std::string out = "<tr>";
    for (std::size_t k = 0; k < cells.size() && k < columns.size(); ++k)
        out += std::string(columns[k].align == Align::right  ? "<td class=\"r\">"
                           : textWidth(cells[k]) > shortText ? "<td class=\"t\">"
                                                             : "<td>") +
               xml(cells[k]) + "</td>";
    return out + "</tr>\n";
}

template <class C>
std::string table(const char* cls, const std::vector<C>& columns, const std::string& rows)
{
    return std::string("<div class=\"scroll\"><table class=\"") + cls + "\">\n" + headRow(columns) +
           rows + "</table></div>\n";
}

std::string paragraphs(const std::vector<std::string>& lines, const char* cls)
{
    std::string out;
    for (const std::string& line : lines)
        out += std::string("<p class=\"") + cls + "\">" + xml(line) + "</p>\n";
    return out;
}

// A chart as the page holds it: the SVG element alone, without the XML
// declaration and the namespace that a page's SVG does not need.
std::string inlineSvg(std::string svg)
{
    svg.erase(0, svg.find("<svg"));
    const std::string ns = " xmlns=\"http://www.w3.org/2000/svg\"";
    if (const std::size_t at = svg.find(ns); at != std::string::npos)
        svg.erase(at, ns.size());
    return "<figure class=\"chart\">\n" + svg + "</figure>\n";
}

class HtmlWriter : public Writer {
public:
    HtmlWriter(Put put, const WriterOptions& options)
        : put_(std::move(put)), columns_(narrowRunColumns()),
          restColumns_(restColumns(options.withFiles)), source_(options.source)
    {}

    void run(const RunSet& set, const Entry& e) override
    {
        rows_ += bodyRow(columns_, runCells(columns_, set, e));
        restRows_ += bodyRow(restColumns_, runCells(restColumns_, set, e));
        for (const std::string& line : runProblems(e))
            problems_.push_back(line);
        flags_.add(e);
        ++runs_;
    }

    void end(const RunSet& set, const Comparison* comparison) override
    {
        std::string out = std::string(htmlPageStart) + "\n<html lang=\"en\">\n<head>\n" +
                          "<meta charset=\"utf-8\">\n<title>fftlog: " + xml(source_) +
                          "</title>\n<style>" + style + "</style>\n</head>\n<body>\n" +
                          "<h1>FFT speed</h1>\n<p class=\"source\">" +
                          xml("From " + source_ + ": " + counted(runs_, "run", "runs") + ".") +
                          "</p>\n<h2>Runs</h2>\n" + table("runs", columns_, rows_) +
                          table("runs-rest", restColumns_, restRows_) +
                          paragraphs(problems_, "problem") + paragraphs(runNotes(flags_), "note") +
                          "<h2>Machines</h2>\n" + paragraphs(machineLines(set), "machine") +
                          "<h2>Speed against size</h2>\n" + inlineSvg(formatSvg(set, source_));
        if (comparison != nullptr)
            out += compared(set, *comparison);
        put_(out + "</body>\n</html>\n");
    }

private:
    std::string compared(const RunSet& set, const Comparison& c) const
    {
        const std::vector<CompareColumn> columns = compareColumns(inTables);
        std::string out =
            "<h2>Comparison</h2>\n" +
            paragraphs({sideLine(set, "A", c.selectorA, c.a), sideLine(set, "B", c.selectorB, c.b)},
                       "side") +
            paragraphs(methodLines(), "method") + "<table class=\"comparison\">\n" +
            headRow(columns);
        for (const CompareRow& r : c.rows)
            out += bodyRow(columns, tableCells(columns, r));
        return out + "</table>\n" + paragraphs({geomeanLine(c)}, "geomean") +
               paragraphs(comparisonNotes(set, c), "note") +
               inlineSvg(formatCompareSvg(c, source_));
    }

    Put put_;
    std::vector<RunColumn> columns_;
    std::vector<RunColumn> restColumns_;
    std::string source_;
    std::string rows_;
    std::string restRows_;
    std::vector<std::string> problems_;
    RunFlags flags_;
    std::size_t runs_ = 0;
};

} // namespace

const OwnFile& htmlPage()
{
    static const OwnFile page{"fftlog page", [](std::string_view start) {
                                  return start.substr(0, std::string_view(htmlPageStart).size()) ==
                                         htmlPageStart;
                              }};
    return page;
}

std::unique_ptr<Writer> htmlWriter(Put put, const WriterOptions& options)
{
    return std::make_unique<HtmlWriter>(std::move(put), options);
}

} // namespace fftlog
