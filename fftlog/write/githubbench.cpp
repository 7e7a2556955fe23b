// github-action-benchmark's customSmallerIsBetter: an array of {name, unit,
// value, range, extra}, one per machine, program, precision and size: the
// median pass in ms, the best and the worst as its range.
#include "fftlog/text/textutil.hpp"
#include "fftlog/write/benchvalues.hpp"

#include <nlohmann/json.hpp>

namespace fftlog {

namespace {

using Json = nlohmann::ordered_json;

std::string customSmallerIsBetter(const std::vector<BenchValue>& values)
{
    Json doc = Json::array();
    for (const BenchValue& v : values)
        doc.push_back({{"name", v.name},
                       {"unit", "ms"},
                       {"value", v.median},
                       {"range", formatted("%.3f to %.3f", v.best, v.worst)},
                       {"extra", "median of " + counted(v.passes, "pass", "passes") + " over " +
                                     counted(v.runs, "run", "runs") +
                                     formatted("; best %.3f ms, worst %.3f ms", v.best, v.worst)}});
    return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

} // namespace

std::unique_ptr<Writer> githubBenchWriter(Put put, const WriterOptions&)
{
    return benchValuesWriter(std::move(put), customSmallerIsBetter);
}

} // namespace fftlog
