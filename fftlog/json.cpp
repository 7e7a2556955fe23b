#include "fftlog/json.hpp"

#include "fftlog/figures.hpp"

#include <nlohmann/json.hpp>

#include <cmath>

namespace fftlog {

namespace {

using Json = nlohmann::ordered_json;

Json number(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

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
    j["start"] = isoDate(run.startDate);
    j["end"] = isoDate(run.endDate);
    j["machine"] = set.machines[e.machine].label;
    j["cpu"] = run.cpu;
    j["kernel"] = set.machines[e.machine].kernel;
    j["sizes_k"] = Json::array();
    for (int r = 0; r < sizeCount; ++r)
        j["sizes_k"].push_back(sizeK(r));
    for (int p = 0; p < precisionCount; ++p) {
        Json passes = Json::array();
        Json best = Json::array();
        Json rate = Json::array();
        Json spreads = Json::array();
        for (int r = 0; r < sizeCount; ++r) {
            Json row = Json::array();
            for (const double ms : run.ms[static_cast<std::size_t>(r)][static_cast<std::size_t>(p)])
                row.push_back(number(ms));
            passes.push_back(row);
            const double b = bestMs(run, r, p);
            best.push_back(b > 0 ? Json(b) : Json(nullptr));
            rate.push_back(b > 0 ? Json(mflops(sizeK(r), b)) : Json(nullptr));
            spreads.push_back(spread(run, r, p));
        }
        Json& side = j["precisions"][precisionName(p)];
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
    const Verdict v = verdict(run);
    j["checks_ok"] = v.ok;
    j["check_problems"] = v.problems;
    const Noise n = noise(run);
    j["noisy"] = n.noisy;
    j["clock_step"] = n.clockStep;
    j["largest_spread"] = {
        {"spread", n.spread}, {"size_k", sizeK(n.row)}, {"precision", precisionName(n.precision)}};
    return j;
}

Json comparisonJson(const RunSet& set, const Comparison& c)
{
    Json j;
    auto side = [&](const std::string& selector, const std::vector<std::size_t>& v) {
        Json s;
        s["selector"] = selector;
        s["runs"] = Json::array();
        for (const std::size_t i : v)
            s["runs"].push_back(set.entries[i].id);
        return s;
    };
    j["a"] = side(c.selectorA, c.a);
    j["b"] = side(c.selectorB, c.b);
    j["test"] = "Mann-Whitney U over the passes, two-sided";
    j["alpha"] = significanceLevel;
    j["rows"] = Json::array();
    for (const CompareRow& r : c.rows) {
        const bool data = r.finding != Finding::noData;
        j["rows"].push_back({{"size_k", sizeK(r.row)},
                             {"precision", precisionName(r.precision)},
                             {"passes_a", r.passesA},
                             {"passes_b", r.passesB},
                             {"median_ms_a", r.passesA > 0 ? number(r.medianA) : Json(nullptr)},
                             {"median_ms_b", r.passesB > 0 ? number(r.medianB) : Json(nullptr)},
                             {"ratio_b_a", data ? number(r.ratio) : Json(nullptr)},
                             {"u", data ? number(r.test.u) : Json(nullptr)},
                             {"p", data ? number(r.test.p) : Json(nullptr)},
                             {"smallest_p", data ? number(r.test.smallestP) : Json(nullptr)},
                             {"exact", r.test.exact},
                             {"finding", findingText(r.finding)}});
    }
    for (int p = 0; p < precisionCount; ++p) {
        const double g = c.geomean[static_cast<std::size_t>(p)];
        j["geometric_mean_ratio"][precisionName(p)] = g > 0 ? Json(g) : Json(nullptr);
    }
    return j;
}

} // namespace

namespace {

// File names from the command line need not be UTF-8: what is not is
// replaced.
std::string dumped(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

} // namespace

void JsonWriter::run(const RunSet& set, const Entry& entry)
{
    put_(first_ ? "{\"runs\":[\n" : ",\n");
    first_ = false;
    put_(dumped(runJson(set, entry)));
}

void JsonWriter::end(const RunSet& set, const Comparison* comparison)
{
    put_(first_ ? "{\"runs\":[" : "\n");
    first_ = false;
    Json rest;
    rest["files"] = set.files;
    rest["machines"] = Json::array();
    for (const Machine& m : set.machines)
        rest["machines"].push_back({{"id", m.label}, {"cpu", m.cpu}, {"kernel", m.kernel}});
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

std::string formatJson(const RunSet& set, const Comparison* comparison)
{
    std::string out;
    JsonWriter writer([&](std::string_view s) { out += s; });
    for (const Entry& e : set.entries)
        writer.run(set, e);
    writer.end(set, comparison);
    return out;
}

} // namespace fftlog
