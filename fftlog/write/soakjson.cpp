// The soaks as one JSON document, with nlohmann-json: each soak's settings,
// zones, policies, summary figures, its shaded spans and its whole series,
// then the files, machines and warnings as for the results log, and the
// comparison.
#include "fftlog/write/soakdocument.hpp"
#include "fftlog/write/soakwriter.hpp"
#include "support/soakformat.hpp"

#include <nlohmann/json.hpp>

#include <cmath>

namespace fftlog {

namespace {

using Json = nlohmann::ordered_json;

Json spans(const std::vector<Span>& spans)
{
    Json j = Json::array();
    for (const Span& s : spans)
        j.push_back({s.from, s.to});
    return j;
}

Json readingOr(bool valid, Json value) { return valid ? std::move(value) : Json(nullptr); }

Json settingsJson(const Soak& soak)
{
    Json tasks = Json::array();
    for (const SoakTask& t : soak.tasks)
        tasks.push_back(
            {{"size_k", t.sizeK}, {"precision", logformat::precisionName(t.precision)}});
    Json zones = Json::array();
    for (const SoakZone& z : soak.zones)
        zones.push_back(
            {{"zone", z.number},
             {"type", z.type},
             {"trip_celsius", readingOr(z.hasTrip, static_cast<double>(z.tripTenths) / 10)}});
    Json policies = Json::array();
    for (const SoakPolicy& p : soak.policies)
        policies.push_back({{"policy", p.number},
                            {"processors", p.processors},
                            {"top_mhz", p.topMHz},
                            {"limit_mhz", readingOr(p.limitMHz > 0, p.limitMHz)},
                            {"governor", p.governor}});
    return {{"load_s", soak.loadSeconds},
            {"idle_s", soak.idleSeconds},
            {"cooldown_s", soak.coolSeconds},
            {"processors", soak.cpus},
            {"tasks", tasks},
            {"zones", zones},
            {"policies", policies}};
}

Json summaryJson(const Soak& soak)
{
    const SoakSummary& s = soak.summary;
    Json j;
    j["checked"] = readingOr(s.verdict, s.checked);
    j["first_wrong"] =
        readingOr(s.wrong > 0, Json{{"second", s.wrongSecond},
                                    {"processor", s.wrongCpu},
                                    {"size_k", s.wrongSizeK},
                                    {"precision", logformat::precisionName(s.wrongPrecision)},
                                    {"celsius", s.wrongCelsius},
                                    {"mhz", s.wrongMHz}});
    j["stopped"] = readingOr(s.stopped, Json{{"by", s.stoppedBy},
                                             {"second", s.stoppedAt},
                                             {"load_run_s", s.stoppedLoadRun},
                                             {"load_s", s.stoppedLoadOf}});
    j["sustained_percent"] = readingOr(s.sustainedValid, s.sustained);
    j["throttled_from_s"] = readingOr(s.throttleLine && s.throttleSecond >= 0, s.throttleSecond);
    j["trip_point_at_s"] = readingOr(s.tripLine && s.tripSecond >= 0, s.tripSecond);
    j["peak_celsius"] = readingOr(s.hottestValid, s.hottestCelsius);
    j["peak_zone"] = readingOr(s.hottestValid, s.hottestZone);
    j["peak_at_s"] = readingOr(s.hottestValid, s.hottestSecond);
    j["clock_mhz"] = readingOr(s.clockValid, Json{{"lowest", s.clockMin},
                                                  {"highest", s.clockMax},
                                                  {"top", s.clockTop},
                                                  {"at_top_percent", s.topShare}});
    j["lines"] = s.lines;
    return j;
}

Json seriesJson(const Soak& soak)
{
    Json columns = {"second", "phase", "size_k", "precision", "mflops"};
    for (const std::string& c : soak.columns)
        columns.push_back(c);
    for (const char* last : soakformat::lastColumns)
        columns.push_back(last);
    Json rows = Json::array();
    for (std::size_t r = 0; r < soak.rows.size(); ++r) {
        const SoakRow& row = soak.rows[r];
        Json j = {
            row.second, soakformat::phaseNames[row.phase], readingOr(row.precision >= 0, row.sizeK),
            readingOr(row.precision >= 0, logformat::precisionName(std::max(row.precision, 0))),
            row.mflops};
        for (std::size_t k = 0; k < soak.columns.size(); ++k) {
            const long long v = soak.cell(r, k);
            j.push_back(v == noReading                      ? Json(nullptr)
                        : soak.kinds[k] == SoakColumn::zone ? Json(static_cast<double>(v) / 10)
                                                            : Json(v));
        }
        j.push_back(readingOr(row.flags != noReading, row.flags));
        j.push_back(row.wrong);
        rows.push_back(std::move(j));
    }
    return {{"columns", columns}, {"rows", rows}};
}

Json soakJson(const SoakSet& set, std::size_t i)
{
    const Soak& soak = set.soaks[i];
    const SoakFigures& f = set.figures[i];
    const Entry& e = set.runs.entries[i];
    Json j;
    j["soak"] = e.id;
    j["file"] = set.runs.files[e.file];
    j["number_in_file"] = soak.number;
    j["line"] = soak.line;
    j["program"] = soakProgram;
    j["version"] = soakformat::version;
    j["start"] = e.figures.start;
    j["end"] = e.figures.end;
    j["machine"] = set.runs.machines[e.machine].label;
    j["cpu"] = soak.cpu;
    j["kernel"] = set.runs.machines[e.machine].kernel;
    j["verdict"] = f.verdict == SoakVerdict::stable  ? "stable"
                   : f.verdict == SoakVerdict::wrong ? "wrong"
                                                     : "cut short";
    j["wrong"] = f.wrong;
    j["complete"] = soak.ended;
    j["settings"] = settingsJson(soak);
    j["load_run_s"] = f.loadRun;
    j["summary"] = summaryJson(soak);
    for (const SoakFigure& figure : soakFigures()) {
        double v = 0;
        const bool has = figure.value(soak, f, v);
        if (!j["summary"].contains(figure.key))
            j["figures"][figure.key] = readingOr(has, v);
    }
    j["throttled_s"] = spans(f.throttled);
    j["hot_s"] = spans(f.hot);
    Json wrong = Json::array();
    for (const auto& [second, count] : f.wrongSeconds)
        wrong.push_back({second, count});
    j["wrong_s"] = wrong;
    j["damage"] = soak.damage;
    j["series"] = seriesJson(soak);
    return j;
}

Json comparisonJson(const SoakSet& set, const SoakComparison& c)
{
    Json j;
    auto side = [&](const std::string& selector, const std::vector<std::size_t>& v) {
        Json s = {{"selector", selector}, {"soaks", Json::array()}};
        for (const std::size_t i : v)
            s["soaks"].push_back(set.runs.entries[i].id);
        return s;
    };
    j["a"] = side(c.selectorA, c.a);
    j["b"] = side(c.selectorB, c.b);
    j["rows"] = Json::array();
    for (const SoakCompareRow& r : c.rows)
        j["rows"].push_back(
            {{"figure", r.figure->name},
             {"key", r.figure->key},
             {"unit", r.figure->unit},
             {"soaks_a", r.runsA},
             {"median_a", readingOr(r.runsA > 0, r.medianA)},
             {"soaks_b", r.runsB},
             {"median_b", readingOr(r.runsB > 0, r.medianB)},
             {"b_minus_a", readingOr(r.runsA > 0 && r.runsB > 0, r.medianB - r.medianA)}});
    return j;
}

class SoakJsonWriter : public SoakWriter {
public:
    explicit SoakJsonWriter(Put put) : put_(std::move(put)) {}
    void end(const SoakSet& set, const SoakComparison* comparison) override
    {
        Json j;
        j["soaks"] = Json::array();
        for (std::size_t i = 0; i < set.soaks.size(); ++i)
            j["soaks"].push_back(soakJson(set, i));
        j["files"] = set.runs.files;
        j["machines"] = Json::array();
        for (const Machine& m : set.runs.machines)
            j["machines"].push_back({{"id", m.label}, {"cpu", m.cpu}, {"kernel", m.kernel}});
        j["warnings"] = Json::array();
        for (const FileWarning& w : set.runs.warnings)
            j["warnings"].push_back({{"file", set.runs.files[w.file]},
                                     {"line", w.warning.line},
                                     {"run", w.warning.run},
                                     {"what", w.warning.what}});
        j["warnings_left_out"] = set.runs.warningsLeftOut;
        if (comparison != nullptr)
            j["comparison"] = comparisonJson(set, *comparison);
        put_(j.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n");
    }
    void noSoak(const SoakSet& set) override { end(set, nullptr); }

private:
    Put put_;
};

} // namespace

std::unique_ptr<SoakWriter> soakJsonWriter(Put put, const WriterOptions&)
{
    return std::make_unique<SoakJsonWriter>(std::move(put));
}

} // namespace fftlog
