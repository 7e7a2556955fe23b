// Bencher's Metric Format: {benchmark: {measure: {value, lower_value,
// upper_value}}}, one benchmark per machine, program, precision and size,
// its measure "pass_ms": the median pass, the best and the worst, in ms.
#include "fftlog/write/benchvalues.hpp"
#include "fftlog/write/writer.hpp"

#include <nlohmann/json.hpp>

namespace fftlog {

namespace {

using Json = nlohmann::ordered_json;

class BmfWriter : public Writer {
public:
    explicit BmfWriter(Put put) : put_(std::move(put)) {}
    void run(const RunSet& set, const Entry& e) override { values_.add(set, e); }
    void end(const RunSet& set, const Comparison*) override
    {
        Json doc = Json::object();
        for (const BenchValue& v : values_.values(set))
            doc[v.name]["pass_ms"] = {
                {"value", v.median}, {"lower_value", v.best}, {"upper_value", v.worst}};
        put_(doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
    }

private:
    Put put_;
    BenchValues values_;
};

} // namespace

std::unique_ptr<Writer> bmfWriter(Put put, const WriterOptions&)
{
    return std::make_unique<BmfWriter>(std::move(put));
}

} // namespace fftlog
