// Bencher's Metric Format: {benchmark: {measure: {value, lower_value,
// upper_value}}}, one benchmark per machine, program, precision and size,
// its measure "pass_ms": the median pass, the best and the worst, in ms.
#include "fftlog/text/textutil.hpp"
#include "fftlog/write/benchvalues.hpp"

namespace fftlog {

namespace {

std::string bmf(const std::vector<BenchValue>& values)
{
    std::vector<std::string> benchmarks;
    for (const BenchValue& v : values) {
        const std::string measure = jsonBlock("{}",
                                              {jsonMember("value", shortest(v.median)),
                                               jsonMember("lower_value", shortest(v.best)),
                                               jsonMember("upper_value", shortest(v.worst))},
                                              2);
        benchmarks.push_back(
            jsonMember(v.name, jsonBlock("{}", {jsonMember("pass_ms", measure)}, 1)));
    }
    return jsonBlock("{}", benchmarks, 0) + "\n";
}

} // namespace

std::unique_ptr<Writer> bmfWriter(Put put, const WriterOptions&)
{
    return benchValuesWriter(std::move(put), bmf);
}

} // namespace fftlog
