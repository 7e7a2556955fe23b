#include "fftlog/write/formats.hpp"

#include "fftlog/write/columns.hpp"
#include "fftlog/write/html.hpp"

namespace fftlog {

// The makers of every writer, the registry of the formats with the two
// tables below; each is defined in its format's file (tableWriter in
// table.cpp, githubBenchWriter in githubbench.cpp, chartWriter in chart.cpp).
std::unique_ptr<Writer> tableWriter(Put put, const WriterOptions& options);
std::unique_ptr<Writer> csvWriter(Put put, const WriterOptions& options);
std::unique_ptr<Writer> jsonWriter(Put put, const WriterOptions& options);
std::unique_ptr<Writer> markdownWriter(Put put, const WriterOptions& options);
std::unique_ptr<Writer> bmfWriter(Put put, const WriterOptions& options);
std::unique_ptr<Writer> githubBenchWriter(Put put, const WriterOptions& options);
std::unique_ptr<Writer> chartWriter(Put put, const WriterOptions& options);
std::unique_ptr<Writer> htmlWriter(Put put, const WriterOptions& options);

const std::vector<Format>& formats()
{
    static const std::vector<Format> all = {
        {"table", "",
         "one line per run with notes and the machines after it; with --compare the comparison as "
         "text",
         tableWriter},
        {"csv", "--csv",
         "write CSV instead of the table: one row per run, size, precision and pass (" +
             passHeader() + "); with --compare one row per size and precision",
         csvWriter},
        {"json", "--json", "write the runs (and the comparison) as one JSON document", jsonWriter},
        {"markdown", "--markdown",
         "write the table (or the comparison) as Markdown pipe tables, to paste into a forum, an "
         "issue or a wiki",
         markdownWriter},
        {"bmf", "--bmf",
         "write Bencher's Metric Format: per machine, program, precision and size the median "
         "pass in ms (measure pass_ms) with the best and the worst as its bounds",
         bmfWriter},
        {"github-action-benchmark", "--github-action-benchmark",
         "write github-action-benchmark's customSmallerIsBetter: per machine, program, precision "
         "and size the median pass in ms, the best and the worst as its range",
         githubBenchWriter},
    };
    return all;
}

const std::vector<FileFormat>& fileFormats()
{
    static const std::vector<FileFormat> all = {
        {"--svg", "chart",
         "also draw MFLOPS against size (with --compare: the ratio B/A against size); never over "
         "a log read or a file that is not a chart",
         chartWriter, svgChart, false},
        {"--html", "page",
         "also write one self-contained HTML page: the run table, the charts, the machines and, "
         "with --compare, the comparison; never over a log read or a file that is not an fftlog "
         "page",
         htmlWriter, htmlPage, true},
    };
    return all;
}

const Format& format(std::string_view name)
{
    for (const Format& f : formats())
        if (f.name == name)
            return f;
    return formats().front();
}

std::string written(std::string_view name, const RunSet& set, const Comparison* comparison,
                    bool wide)
{
    return written(format(name).make, set, comparison,
                   {set.files.size() > 1, comparison != nullptr, {}, wide});
}

} // namespace fftlog
