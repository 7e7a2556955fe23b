// github-action-benchmark's customSmallerIsBetter: an array of {name, unit,
// value, range, extra}, one per machine, program, precision and size: the
// median pass in ms, the best and the worst as its range.
#include "fftlog/text/textutil.hpp"
#include "fftlog/write/benchvalues.hpp"

namespace fftlog {

namespace {

std::string customSmallerIsBetter(const std::vector<BenchValue>& values)
{
    std::vector<std::string> entries;
    for (const BenchValue& v : values)
        entries.push_back(jsonBlock(
            "{}",
            {jsonMember("name", jsonText(v.name)), jsonMember("unit", jsonText("ms")),
             jsonMember("value", shortest(v.median)),
             jsonMember("range", jsonText(formatted("%.3f to %.3f", v.best, v.worst))),
             jsonMember("extra",
                        jsonText("median of " + counted(v.passes, "pass", "passes") + " over " +
                                 counted(v.runs, "run", "runs") +
                                 formatted("; best %.3f ms, worst %.3f ms", v.best, v.worst)))},
            1));
    return jsonBlock("[]", entries, 0) + "\n";
}

} // namespace

std::unique_ptr<Writer> githubBenchWriter(Put put, const WriterOptions&)
{
    return benchValuesWriter(std::move(put), customSmallerIsBetter);
}

} // namespace fftlog
