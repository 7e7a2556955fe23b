// fftlog's output as one JSON document, for scripts and notebooks, written
// with nlohmann-json as the runs are read: only one run's part of the
// document is in memory at a time.
#include "fftlog/write/columns.hpp"
#include "fftlog/write/summary.hpp"
#include "fftlog/write/writer.hpp"
#include "support/logformat.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <utility>

namespace fftlog {

namespace {

using Json = nlohmann::ordered_json;

Json number(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

Json valueJson(const Value& v)
{
    switch (v.kind) {
    case Value::none:
        break;
    case Value::whole:
        return static_cast<long long>(v.number);
    case Value::real:
        return number(v.number);
    case Value::text:
        return v.string;
    case Value::truth:
        return v.number != 0;
    }
    return nullptr;
}

Json runJson(const RunSet& set, const Entry& e)
{
    const Run& run = e.run;
    Json j;
    j["run"] = e.id;
    j["file"] = set.files[e.file];
    j["number_in_file"] = run.number;
    j["line"] = run.line;
    j["program"] = run.program;
    j["version"] = run.version;
    j["start"] = e.figures.start;
    j["end"] = e.figures.end;
    j["machine"] = set.machines[e.machine].label;
    j["cpu"] = run.cpu;
    j["kernel"] = set.machines[e.machine].kernel;
    if (!e.figures.coreKind.empty())
        j["core_kind"] = e.figures.coreKind;
    j["sizes_k"] = Json::array();
    for (int r = 0; r < logformat::sizeCount; ++r)
        j["sizes_k"].push_back(logformat::sizeK(r));
    for (int p = 0; p < logformat::precisions; ++p) {
        Json passes = Json::array();
        Json best = Json::array();
        Json rate = Json::array();
        Json spreads = Json::array();
        for (int r = 0; r < logformat::sizeCount; ++r) {
            Json row = Json::array();
            for (const double ms : run.ms[static_cast<std::size_t>(r)][static_cast<std::size_t>(p)])
                row.push_back(number(ms));
            passes.push_back(row);
            const auto ur = static_cast<std::size_t>(r);
            const auto up = static_cast<std::size_t>(p);
            const double b = e.figures.best[ur][up];
            best.push_back(b > 0 ? Json(b) : Json(nullptr));
            rate.push_back(b > 0 ? Json(e.figures.mflops[ur][up]) : Json(nullptr));
            spreads.push_back(e.figures.spread[ur][up]);
        }
        Json& side = j["precisions"][logformat::precisionName(p)];
        side["ms"] = passes;
        side["best_ms"] = best;
        side["mflops"] = rate;
        side["spread"] = spreads;
        const Check& c = run.check[static_cast<std::size_t>(p)];
        side["check"] = {{"square", number(c.square)},
                         {"maximum", number(c.maximum)},
                         {"average", number(c.average)},
                         {"line", c.line}};
    }
    j["checks_ok"] = e.figures.verdict.ok;
    j["check_problems"] = e.figures.verdict.problems;
    j["conditions"] = e.figures.conditions;
    const Spread& n = e.figures.largestSpread;
    j["noisy"] = n.noisy;
    j["clock_step"] = n.clockStep;
    j["largest_spread"] = {{"spread", n.largest},
                           {"size_k", logformat::sizeK(n.row)},
                           {"precision", logformat::precisionName(n.precision)}};
    return j;
}

Json comparisonJson(const RunSet& set, const Comparison& c)
{
    Json j;
    auto side = [&](const std::string& selector, const std::vector<std::size_t>& v) {
        Json s;
        s["selector"] = selector;
        s["runs"] = Json::array();
        s["runs_with_conditions"] = Json::array();
        for (const std::size_t i : v) {
            const Entry& e = set.entries[i];
            s["runs"].push_back(e.id);
            if (!e.figures.conditions.empty())
                s["runs_with_conditions"].push_back(
                    {{"run", e.id}, {"conditions", e.figures.conditions}});
        }
        return s;
    };
    j["a"] = side(c.selectorA, c.a);
    j["b"] = side(c.selectorB, c.b);
    j["test"] = "Mann-Whitney U over the passes, two-sided";
    j["alpha"] = significanceLevel;
    j["rows"] = Json::array();
    const std::vector<CompareColumn> columns = compareColumns(inJson);
    for (const CompareRow& r : c.rows) {
        Json row;
        for (const CompareColumn& column : columns)
            row[column.key] = valueJson(column.value(r));
        j["rows"].push_back(row);
    }
    for (const Summary& s : summaries())
        for (const auto& [name, value] : s.values(set, c))
            j[s.key][name] = valueJson(value);
    return j;
}

// File names from the command line need not be UTF-8: what is not is
// replaced.
std::string dumped(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

class JsonWriter : public Writer {
public:
    explicit JsonWriter(Put put) : put_(std::move(put)) {}

    void run(const RunSet& set, const Entry& entry) override
    {
        put_(first_ ? "{\"runs\":[\n" : ",\n");
        first_ = false;
        put_(dumped(runJson(set, entry)));
    }

    void end(const RunSet& set, const Comparison* comparison) override
    {
        put_(first_ ? "{\"runs\":[" : "\n");
        first_ = false;
        Json rest;
        rest["files"] = set.files;
        rest["machines"] = Json::array();
        for (const Machine& m : set.machines) {
            Json machine = {{"id", m.label}, {"cpu", m.cpu}, {"kernel", m.kernel}};
            if (!m.kind.empty()) { // a board of several kinds of core: the board and this kind
                machine["board"] = m.board;
                machine["core_kind"] = m.kind;
            }
            rest["machines"].push_back(std::move(machine));
        }
        rest["warnings"] = Json::array();
        for (const FileWarning& w : set.warnings)
            rest["warnings"].push_back({{"file", set.files[w.file]},
                                        {"line", w.warning.line},
                                        {"run", w.warning.run},
                                        {"what", w.warning.what}});
        rest["warnings_left_out"] = set.warningsLeftOut;
        if (comparison != nullptr)
            rest["comparison"] = comparisonJson(set, *comparison);
        // The members after "runs": the object's text without its opening brace.
        const std::string text = dumped(rest);
        put_("],\n" + text.substr(1) + "\n");
    }

    void noRun(const RunSet& set) override { end(set, nullptr); }

private:
    Put put_;
    bool first_ = true;
};

} // namespace

std::unique_ptr<Writer> jsonWriter(Put put, const WriterOptions&)
{
    return std::make_unique<JsonWriter>(std::move(put));
}

} // namespace fftlog
