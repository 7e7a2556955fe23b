#include "fftlog/write/formats.hpp"

#include "fftlog/write/columns.hpp"

namespace fftlog {

// Each writer's file defines its maker.
std::unique_ptr<Writer> tableWriter(Put put, const WriterOptions& options);
std::unique_ptr<Writer> csvWriter(Put put, const WriterOptions& options);
std::unique_ptr<Writer> jsonWriter(Put put, const WriterOptions& options);
std::unique_ptr<Writer> markdownWriter(Put put, const WriterOptions& options);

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

std::string written(std::string_view name, const RunSet& set, const Comparison* comparison)
{
    return written(format(name).make, set, comparison,
                   {set.files.size() > 1, comparison != nullptr, {}});
}

} // namespace fftlog
