// Bencher's Metric Format: {benchmark: {measure: {value, lower_value,
// upper_value}}}, one benchmark per machine, program, precision and size,
// its measure "pass_ms": the median pass, the best and the worst, in ms.
#include "fftlog/write/benchvalues.hpp"

#include <nlohmann/json.hpp>

namespace fftlog {

namespace {

using Json = nlohmann::ordered_json;

std::string bmf(const std::vector<BenchValue>& values)
{
    Json doc = Json::object();
    for (const BenchValue& v : values)
        doc[v.name]["pass_ms"] = {
            {"value", v.median}, {"lower_value", v.best}, {"upper_value", v.worst}};
    return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

} // namespace

std::unique_ptr<Writer> bmfWriter(Put put, const WriterOptions&)
{
    return benchValuesWriter(std::move(put), bmf);
}

} // namespace fftlog
