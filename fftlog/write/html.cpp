// One self-contained HTML page: the documents (document.hpp) of the runs,
// with the chart as inline SVG, and with --compare of the comparison, with
// its chart.  It holds no reference to any other file, font, script or
// address, so that it can be mailed or archived as it is.
#include "fftlog/write/html.hpp"

#include "fftlog/text/textutil.hpp"
#include "fftlog/write/document.hpp"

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

template <class Cells> std::string bodyRow(const std::vector<Column>& columns, const Cells& cells)
{
    std::string out = "<tr>";
    for (std::size_t k = 0; k < cells.size() && k < columns.size(); ++k)
        out += std::string(columns[k].align == Align::right  ? "<td class=\"r\">"
                           : textWidth(cells[k]) > shortText ? "<td class=\"t\">"
                                                             : "<td>") +
               xml(cells[k]) + "</td>";
    return out + "</tr>\n";
}

std::string table(const Block& block)
{
    const std::vector<Column>& columns = block.table.columns;
    std::string out = "<table class=\"" + block.name + "\">\n<tr>";
    for (const Column& c : columns)
        out += "<th>" + xml(headingWithUnit(c)) + "</th>";
    out += "</tr>\n";
    block.table.rows.each(
        [&](const std::vector<std::string_view>& cells) { out += bodyRow(columns, cells); });
    return out + "</table>";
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

class HtmlDialect : public Dialect {
public:
    void write(Block block, bool, const Put& put) const override
    {
        switch (block.part) {
        case Part::heading:
            put("<h2>" + xml(block.lines.front()) + "</h2>\n");
            return;
        case Part::runs:
            // As wide as the window at most; it scrolls where a text is
            // wider still.
            put("<div class=\"scroll\">" + table(block) + "</div>\n");
            return;
        case Part::comparison:
            put(table(block) + "\n");
            return;
        case Part::chart:
            put(inlineSvg(std::move(block.svg)));
            return;
        default:
            for (const std::string& line : block.lines)
                put("<p class=\"" + block.name + "\">" + xml(line) + "</p>\n");
        }
    }
};

} // namespace

const Dialect& htmlDialect()
{
    static const HtmlDialect dialect;
    return dialect;
}

namespace {

// The page around the documents of the runs and, with --compare, of the
// comparison: every run is on it, and the charts.
class PageWriter : public Writer {
public:
    PageWriter(Put put, const WriterOptions& options)
        : put_(std::move(put)), runs_(RunLayout::page, options), source_(options.source)
    {}

    void run(const RunSet& set, const Entry& e) override { runs_.add(set, e); }

    void end(const RunSet& set, const Comparison* comparison) override
    {
        std::string out = pageStart("FFT speed", source_, counted(runs_.runs(), "run", "runs"));
        const Put into = [&out](std::string_view text) { out += text; };
        render(runs_.end(set), htmlDialect(), into);
        if (comparison != nullptr)
            render(comparisonDocument(set, *comparison, true, source_), htmlDialect(), into);
        put_(out + pageEnd);
    }

private:
    Put put_;
    RunDocument runs_;
    std::string source_;
};

} // namespace

std::string pageStart(const std::string& heading, const std::string& source,
                      const std::string& shows)
{
    return std::string(htmlPageStart) + "\n<html lang=\"en\">\n<head>\n" +
           "<meta charset=\"utf-8\">\n<title>fftlog: " + xml(source) + "</title>\n<style>" + style +
           "</style>\n</head>\n<body>\n" + "<h1>" + xml(heading) + "</h1>\n<p class=\"source\">" +
           xml("From " + source + ": " + shows + ".") + "</p>\n";
}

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
    return std::make_unique<PageWriter>(std::move(put), options);
}

} // namespace fftlog
