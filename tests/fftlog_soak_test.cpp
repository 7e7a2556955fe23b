// fftlog on soakbench's log: the soak reader on sound, damaged and edited
// logs, the kind of a log told by its content, the figures (the throttled
// and hot seconds, the wrong results), every output, the chart and the
// comparison, and the command line.
#include "fftlog/chart/soakchart.hpp"
#include "fftlog/read/kind.hpp"
#include "fftlog/read/soakreader.hpp"
#include "fftlog/select.hpp"
#include "fftlog/soakcompare.hpp"
#include "fftlog/soakset.hpp"
#include "fftlog/tools/samplesoak.hpp"
#include "fftlog/write/formats.hpp"
#include "fftlog/write/soakwriter.hpp"
#include "fftlog/write/writer.hpp"
#include "fftlog_charts.hpp"
#include "fftlog_fixture.hpp"
#include "support/soakformat.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace fftlog_test;
using fftlog::sample::SoakPlan;

std::string soakLog(const SoakPlan& plan) { return fftlog::sample::soakText(plan); }
const std::string throttling = soakLog(fftlog::sample::throttlingSoak());
const std::string steady = soakLog(fftlog::sample::steadySoak());

fftlog::SoakSet soakSet(const std::string& text, const std::string& file = "FFT-soak.txt")
{
    return fftlog::soakSetOf(fftlog::parseSoakLog(text), file);
}

// The text with its first `from` replaced.
std::string edited(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The line of the text that begins with `start`, from 1.
std::size_t lineStarting(const std::string& text, const std::string& start)
{
    return lineOf(text, "\n" + start) + 1;
}

std::vector<std::string> split(const std::string& line, char separator)
{
    std::vector<std::string> cells(1);
    for (const char c : line)
        if (c == separator)
            cells.emplace_back();
        else
            cells.back() += c;
    return cells;
}

std::string rowStart(int second) { return fftlog::sample::printed(" %7d ", second); }

std::vector<std::string> messages(const std::vector<fftlog::Warning>& warnings, bool leftOut)
{
    std::vector<std::string> out;
    for (const fftlog::Warning& w : warnings)
        out.push_back(fftlog::formatWarning(w, "FFT-soak.txt", leftOut));
    return out;
}

// ------------------------------------------------------------- the reader

struct ReadCase {
    const char* name;
    std::string log;
    std::vector<int> rows;             // of each soak read
    std::vector<std::string> warnings; // runs left out
    std::vector<std::string> notes;    // what a soak read lacks or skipped
    bool sustained;                    // the first soak's sustained speed was read
};

std::string at(const std::string& log, const std::string& start, const std::string& what,
               int run = 1)
{
    return "FFT-soak.txt:" + std::to_string(lineStarting(log, start)) + ": run " +
           std::to_string(run) + ": " + what;
}

// A soak cut short after second 5, as a soak killed leaves it.
std::string cutAt6() { return throttling.substr(0, throttling.find("\n" + rowStart(6)) + 1); }

std::string cutNote()
{
    return "FFT-soak.txt:" + std::to_string(lines(cutAt6()).size() + 1) +
           ": run 1: cut short after second 5: no summary; read as far as it goes";
}

constexpr int soakRows = 14; // of the sample soak

// Soaks read, whole or as far as they are sound.
std::vector<ReadCase> readCases()
{
    const std::string t = throttling;
    const std::string garbledRow = edited(t, rowStart(5) + "load", rowStart(5) + "lo@d");
    const std::string garbledSummary = edited(t, soakformat::sustainedPrefix, " Sustained; ");
    const std::string outOfOrder = edited(t, rowStart(8), rowStart(3));
    return {
        {"a whole soak", t, {soakRows}, {}, {}, true},
        {"CRLF line ends", crlf(t), {soakRows}, {}, {}, true},
        {"cut short in its series (killed)", cutAt6(), {8}, {}, {cutNote()}, false},
        {"cut short inside a row", cutAt6() + rowStart(6) + "load   ", {8}, {}, {cutNote()}, false},
        {"cut short after a line half written",
         cutAt6() + rowStart(6) + "load   \n",
         {8},
         {},
         {cutNote()},
         false},
        {"a garbled row",
         garbledRow,
         {soakRows - 1},
         {},
         {at(garbledRow, rowStart(5), "a line not of a soak's form, skipped")},
         true},
        {"a row edited out of order",
         outOfOrder,
         {soakRows - 1},
         {},
         {at(outOfOrder, rowStart(3) + "load    4K   SP", "a line not of a soak's form, skipped")},
         true},
        {"a garbled summary line",
         garbledSummary,
         {soakRows},
         {},
         {at(garbledSummary, " Sustained; ", "a line not of a soak's form, skipped")},
         false},
    };
}

// The runs that are not soaks that can be read, left out, and the soaks
// around them.
std::vector<ReadCase> leftOutCases()
{
    const std::string t = throttling;
    const std::string noSettings = edited(t, " Soak: load", " Soak: lode");
    const std::string results = fftlog::sample::logText(fftlog::sample::makeRun(0));
    const std::string hostless = t.substr(t.find("  " + std::string(soakformat::title)));
    return {
        {"one soak cut short before the next",
         cutAt6() + steady,
         {8, soakRows},
         {},
         {cutNote()},
         false},
        {"a garbled settings line",
         noSettings,
         {},
         {at(noSettings, " Soak: lode", "garbled settings line; left out")},
         {},
         false},
        {"a results log's run among the soaks",
         results + t,
         {soakRows},
         {at(results + t, "  " + std::string(logformat::basebenchTitle),
             "a run of the results log (FFT-tests.txt), not a soak; left out")},
         {},
         true},
        {"no host details",
         hostless,
         {soakRows},
         {},
         {"FFT-soak.txt:1: run 1: host details missing or damaged: its machine is unknown"},
         true},
        {"a run start with no header after the soak",
         t + logformat::rule + "\nmodel name\t: x\n",
         {soakRows},
         {"FFT-soak.txt:" + std::to_string(lines(t).size() + 1) +
          ": run 2: cut short in the host details: no header; left out"},
         {},
         true},
    };
}

TEST(FftlogSoakRead, EachSoakAsFarAsItIsSound)
{
    std::vector<ReadCase> cases = readCases();
    for (ReadCase& c : leftOutCases())
        cases.push_back(std::move(c));
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fftlog::SoakLog log = fftlog::parseSoakLog(c.log);
        std::vector<int> rows;
        for (const fftlog::Soak& soak : log.soaks)
            rows.push_back(static_cast<int>(soak.rows.size()));
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(messages(log.warnings, true), c.warnings);
        std::vector<std::string> notes = messages(log.notes, false);
        EXPECT_EQ(notes, c.notes);
        EXPECT_EQ(log.runsFound, static_cast<int>(log.soaks.size() + log.warnings.size()));
        if (!log.soaks.empty()) {
            const fftlog::Soak& first = log.soaks.front();
            EXPECT_EQ(first.summary.sustainedValid, c.sustained);
            if (c.sustained) {
                EXPECT_EQ(first.summary.sustained, 87.5); // not the clock line's 70 %
            }
            for (std::size_t r = 1; r < first.rows.size(); ++r)
                EXPECT_LT(first.rows[r - 1].second, first.rows[r].second);
        }
    }
}

// Every line of the sample soak read back as it was written: the settings,
// the zone and policy lines, the series' every cell and the summary.
TEST(FftlogSoakRead, EveryFigureAsWritten)
{
    const SoakPlan plan = fftlog::sample::throttlingSoak();
    const fftlog::SoakLog log = fftlog::parseSoakLog(throttling);
    ASSERT_EQ(log.soaks.size(), 1u);
    const fftlog::Soak& s = log.soaks[0];
    EXPECT_EQ(s.cpu, "Sample Board CPU");
    EXPECT_EQ(s.kernel, "Linux version 6.1.0-sample (sample) #1 SMP");
    EXPECT_EQ(s.startDate, plan.start);
    EXPECT_EQ(s.endDate, plan.end);
    EXPECT_TRUE(s.ended);
    EXPECT_EQ(s.loadSeconds, 10);
    EXPECT_EQ(s.idleSeconds, 2);
    EXPECT_EQ(s.coolSeconds, 2);
    EXPECT_EQ(s.cpus, (std::vector<int>{0, 1}));
    ASSERT_EQ(s.tasks.size(), 2u);
    EXPECT_EQ(s.tasks[1].sizeK, 4);
    EXPECT_EQ(s.tasks[1].precision, 1);
    ASSERT_EQ(s.zones.size(), 1u);
    EXPECT_EQ(s.zones[0].type, "cpu-thermal");
    EXPECT_EQ(s.zones[0].tripTenths, 800);
    ASSERT_EQ(s.policies.size(), 1u);
    EXPECT_EQ(s.policies[0].topMHz, 1500);
    EXPECT_EQ(s.policies[0].governor, "ondemand");
    EXPECT_EQ(s.columns, (std::vector<std::string>{"cpu0", "cpu1", "policy0", "zone0"}));
    ASSERT_EQ(s.rows.size(), plan.rows.size());
    for (std::size_t r = 0; r < s.rows.size(); ++r) {
        const fftlog::sample::SoakRowPlan& want = plan.rows[r];
        SCOPED_TRACE(want.second);
        EXPECT_EQ(s.rows[r].second, want.second);
        EXPECT_EQ(s.rows[r].phase, want.phase);
        EXPECT_EQ(s.rows[r].mflops, want.mflops);
        EXPECT_EQ(s.cell(r, 0), want.done[0]);
        EXPECT_EQ(s.cell(r, 1), want.done[1]);
        EXPECT_EQ(s.cell(r, 2), want.mhz[0]);
        EXPECT_EQ(s.cell(r, 3), want.tenths[0]);
        EXPECT_EQ(s.rows[r].flags, want.flags);
        EXPECT_EQ(s.rows[r].wrong, want.wrong);
    }
    const fftlog::SoakSummary& m = s.summary;
    EXPECT_EQ(m.wrong, 1u);
    EXPECT_EQ(m.checked, 55940u);
    EXPECT_EQ(m.wrongSecond, 7);
    EXPECT_EQ(m.wrongCpu, 1);
    EXPECT_EQ(m.wrongCelsius, "85.0");
    EXPECT_EQ(m.sustained, 87.5);
    EXPECT_EQ(m.throttleSecond, 4);
    EXPECT_EQ(m.throttleMHz, 1200);
    EXPECT_EQ(m.tripSecond, 6);
    EXPECT_EQ(m.hottestCelsius, 95.0);
    EXPECT_EQ(m.clockMin, 1200);
    EXPECT_EQ(m.topShare, 70.0);
    EXPECT_EQ(m.lines.size(), plan.summary.size());
}

// A soak of soakbench's own, read back whole (the corpus' real one).
TEST(FftlogSoakRead, ARealSoak)
{
    const std::string text =
        readFile(std::string(FFTBENCH_SOURCE_DIR) + "/fftlog/fuzz/corpus/soak-real.txt");
    const fftlog::SoakLog log = fftlog::parseSoakLog(text);
    EXPECT_TRUE(log.warnings.empty());
    EXPECT_TRUE(log.notes.empty());
    ASSERT_EQ(log.soaks.size(), 1u);
    EXPECT_TRUE(log.soaks[0].ended);
    EXPECT_EQ(log.soaks[0].rows.size(),
              static_cast<std::size_t>(log.soaks[0].idleSeconds + log.soaks[0].loadSeconds +
                                       log.soaks[0].coolSeconds));
}

// ------------------------------------------------------------ the kinds

TEST(FftlogSoakKind, ToldByTheFirstHeaderNeverByTheName)
{
    const std::string results = fftlog::sample::logText(fftlog::sample::makeRun(0));
    const struct {
        const char* name;
        std::string text;
        fftlog::LogKind kind;
    } cases[] = {
        {"a soak log", throttling, fftlog::LogKind::soak},
        {"a results log", results, fftlog::LogKind::results},
        {"an empty log", "", fftlog::LogKind::none},
        {"a soak log after other text", "notes\n\n" + throttling, fftlog::LogKind::soak},
        {"a soak, then a results run", throttling + results, fftlog::LogKind::soak},
        {"a results run, then a soak", results + throttling, fftlog::LogKind::results},
        {"a soak log in CRLF", crlf(throttling), fftlog::LogKind::soak},
        {"cut short in its first host details", throttling.substr(0, 200), fftlog::LogKind::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fftlog::kindOf(c.text), c.kind) << c.name;
}

// ------------------------------------------------------------ the figures

std::vector<std::pair<int, int>> spans(const std::vector<fftlog::Span>& spans)
{
    std::vector<std::pair<int, int>> out;
    for (const fftlog::Span& s : spans)
        out.emplace_back(s.from, s.to);
    return out;
}

TEST(FftlogSoakFigures, ThrottledHotAndWrongSeconds)
{
    const fftlog::SoakSet set = soakSet(throttling + steady);
    ASSERT_EQ(set.figures.size(), 2u);
    const fftlog::SoakFigures& f = set.figures[0];
    // The clock below 95 % of its highest in 4 and 5; the firmware in 8.
    EXPECT_EQ(spans(f.throttled), (std::vector<std::pair<int, int>>{{4, 6}, {8, 9}}));
    EXPECT_EQ(spans(f.hot), (std::vector<std::pair<int, int>>{{6, 10}}));
    EXPECT_EQ(f.wrongSeconds, (std::vector<std::pair<int, unsigned long long>>{{7, 1}}));
    EXPECT_EQ(f.verdict, fftlog::SoakVerdict::wrong);
    EXPECT_EQ(f.cores, 2);
    EXPECT_EQ(f.loadRun, 10);
    EXPECT_NEAR(f.mflopsLoad, (8 * 4000 + 2 * 3200 + 5 * 100) / 10.0, 1e-9);
    const fftlog::SoakFigures& g = set.figures[1];
    EXPECT_TRUE(g.throttled.empty());
    EXPECT_TRUE(g.hot.empty());
    EXPECT_EQ(g.verdict, fftlog::SoakVerdict::stable);
    // A soak whose verdict says stable but whose rows count wrong results
    // is not stable.
    const fftlog::SoakSet edited = soakSet(::edited(
        steady,
        rowStart(3) + "load    4K   DP     4100.0    2800    2790    1500   48.0       0     0",
        rowStart(3) + "load    4K   DP     4100.0    2800    2790    1500   48.0       0     2"));
    EXPECT_EQ(edited.figures[0].verdict, fftlog::SoakVerdict::wrong);
    EXPECT_EQ(edited.figures[0].wrong, 2u);
}

// ------------------------------------------------------------ the outputs

std::string golden(const std::string& name)
{
    return readFile(std::string(FFTBENCH_SOURCE_DIR) + "/tests/golden/" + name);
}

// Each output of the two sample soaks byte for byte against its golden
// (tests/golden/soak.*): the table, --wide, Markdown, CSV and the
// comparison as text.
TEST(FftlogSoakOutput, EachFormatAsItsGolden)
{
    const fftlog::SoakSet set = soakSet(throttling + steady);
    fftlog::Selector a, b;
    std::string error;
    ASSERT_TRUE(fftlog::parseSelector("1", a, error) && fftlog::parseSelector("2", b, error));
    const fftlog::SoakComparison c = fftlog::compareSoaks(set, a, b);
    const struct {
        const char* golden;
        std::string written;
    } cases[] = {
        {"soak.table.txt", fftlog::writtenSoaks("table", set)},
        {"soak.wide.txt", fftlog::writtenSoaks("table", set, nullptr, true)},
        {"soak.md", fftlog::writtenSoaks("markdown", set)},
        {"soak.csv", fftlog::writtenSoaks("csv", set)},
        {"soak.compare.txt", fftlog::writtenSoaks("table", set, &c)},
        {"soak.compare.csv", fftlog::writtenSoaks("csv", set, &c)},
    };
    for (const auto& k : cases)
        EXPECT_EQ(k.written, golden(k.golden)) << k.golden << ":\n" << k.written;
}

// The CSV's every cell under its own heading: each a figure of the series
// as the log gives it (so that no two columns are swapped), and the
// throttled and hot seconds as the chart shades them.
TEST(FftlogSoakOutput, CsvCellsUnderTheirHeadings)
{
    const SoakPlan plan = fftlog::sample::throttlingSoak();
    const std::vector<std::string> csv = lines(fftlog::writtenSoaks("csv", soakSet(throttling)));
    ASSERT_EQ(csv.size(), 1 + plan.rows.size());
    const std::vector<std::string> heading = split(csv[0], ',');
    const auto column = [&](const std::string& name) {
        return static_cast<std::size_t>(std::find(heading.begin(), heading.end(), name) -
                                        heading.begin());
    };
    for (std::size_t r = 0; r < plan.rows.size(); ++r) {
        const fftlog::sample::SoakRowPlan& want = plan.rows[r];
        const std::vector<std::string> cells = split(csv[1 + r], ',');
        SCOPED_TRACE(csv[1 + r]);
        ASSERT_EQ(cells.size(), heading.size());
        EXPECT_EQ(cells[column("second")], std::to_string(want.second));
        EXPECT_EQ(cells[column("phase")], soakformat::phaseNames[want.phase]);
        EXPECT_EQ(std::stod(cells[column("mflops")]), want.mflops);
        EXPECT_EQ(cells[column("cpu0")], std::to_string(want.done[0]));
        EXPECT_EQ(cells[column("policy0")], std::to_string(want.mhz[0]));
        EXPECT_EQ(std::lround(10 * std::stod(cells[column("zone0")])), want.tenths[0]);
        EXPECT_EQ(cells[column("flags")], fftlog::sample::printed("0x%llx", want.flags));
        EXPECT_EQ(cells[column("wrong")], std::to_string(want.wrong));
        const int s = want.second;
        EXPECT_EQ(cells[column("throttled")], (s == 4 || s == 5 || s == 8) ? "1" : "0");
        EXPECT_EQ(cells[column("hot")], (s >= 6 && s <= 9) ? "1" : "0");
    }
}

// JSON: each soak with its figures and whole series; what the fleet counts.
TEST(FftlogSoakOutput, JsonHoldsEachSoakAndItsSeries)
{
    const nlohmann::json j =
        nlohmann::json::parse(fftlog::writtenSoaks("json", soakSet(throttling + steady)));
    ASSERT_EQ(j["soaks"].size(), 2u);
    const nlohmann::json& s = j["soaks"][0];
    EXPECT_EQ(s["verdict"], "wrong");
    EXPECT_EQ(j["soaks"][1]["verdict"], "stable");
    EXPECT_EQ(s["summary"]["sustained_percent"], 87.5);
    EXPECT_EQ(s["summary"]["peak_celsius"], 95.0);
    EXPECT_EQ(s["summary"]["throttled_from_s"], 4);
    EXPECT_EQ(s["throttled_s"], nlohmann::json::parse("[[4,6],[8,9]]"));
    EXPECT_EQ(s["hot_s"], nlohmann::json::parse("[[6,10]]"));
    EXPECT_EQ(s["wrong_s"], nlohmann::json::parse("[[7,1]]"));
    const nlohmann::json& series = s["series"];
    EXPECT_EQ(series["columns"], nlohmann::json::parse(R"(["second","phase","size_k","precision",
        "mflops","cpu0","cpu1","policy0","zone0","flags","wrong"])"));
    ASSERT_EQ(series["rows"].size(), 14u);
    EXPECT_EQ(series["rows"][6],
              nlohmann::json::parse(R"([4,"load",4,"SP",3200.0,2800,2790,1200,70.0,0,0])"));
    EXPECT_EQ(series["rows"][0][2], nullptr);
    EXPECT_EQ(j["machines"].size(), 1u);
    EXPECT_TRUE(j["warnings"].empty());
}

// ------------------------------------------------------------ the chart

struct Mark {
    std::string cls;
    int from = 0, to = 0;
};

std::vector<Mark> marks(const std::string& svg)
{
    std::vector<Mark> found;
    for (std::size_t at = svg.find("data-from=\""); at != std::string::npos;
         at = svg.find("data-from=\"", at + 1)) {
        const std::string tag =
            svg.substr(svg.rfind('<', at), svg.find('>', at) - svg.rfind('<', at));
        found.push_back({attribute(tag, "class"), std::stoi(attribute(tag, "data-from")),
                         std::stoi(attribute(tag, "data-to"))});
    }
    return found;
}

std::vector<std::pair<int, int>> marked(const std::string& svg, const std::string& cls)
{
    std::vector<std::pair<int, int>> out;
    for (const Mark& m : marks(svg))
        if (m.cls == cls)
            out.emplace_back(m.from, m.to);
    return out;
}

// The charts of soaks of every shape: short and long, with and without
// clocks and zones, and two soaks in one chart.
std::vector<std::pair<std::string, std::string>> soakChartsOfEveryShape()
{
    std::vector<std::pair<std::string, std::string>> charts;
    const auto chart = [](const std::string& log) {
        const fftlog::SoakSet set = soakSet(log);
        std::vector<std::size_t> all(set.soaks.size());
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = i;
        return fftlog::formatSoakSvg(set, all, "FFT-soak.txt");
    };
    charts.emplace_back("throttling", chart(throttling));
    charts.emplace_back("two soaks", chart(throttling + steady));
    SoakPlan bare = fftlog::sample::steadySoak();
    bare.zones.clear();
    bare.policies.clear();
    for (fftlog::sample::SoakRowPlan& r : bare.rows) {
        r.mhz.clear();
        r.tenths.clear();
        r.flags = -1;
    }
    charts.emplace_back("no clock, no zone", chart(soakLog(bare)));
    SoakPlan shortest = fftlog::sample::steadySoak();
    shortest.idle = shortest.cool = 0;
    shortest.load = 1;
    shortest.rows = {shortest.rows[2]};
    shortest.rows[0].second = 0;
    charts.emplace_back("one second", chart(soakLog(shortest)));
    SoakPlan week = fftlog::sample::steadySoak();
    week.load = 604800;
    week.rows.clear();
    for (int s = 0; s < 604800; s += 97) {
        fftlog::sample::SoakRowPlan r = fftlog::sample::steadySoak().rows[5];
        r.second = s;
        r.mflops = 123456.7;
        week.rows.push_back(r);
    }
    charts.emplace_back("a week, six-digit MFLOPS", chart(soakLog(week)));
    return charts;
}

// The chart shades the seconds that the figures give (the summary's first
// throttling and trip point among them) and marks the wrong result.
TEST(FftlogSoakChart, ShadesTheThrottledAndHotSecondsAndMarksTheWrong)
{
    const std::string svg = soakChartsOfEveryShape()[0].second;
    EXPECT_EQ(marked(svg, "throttled"), (std::vector<std::pair<int, int>>{{4, 6}, {8, 9}}));
    EXPECT_EQ(marked(svg, "hot"), (std::vector<std::pair<int, int>>{{6, 10}}));
    EXPECT_EQ(marked(svg, "wrong"), (std::vector<std::pair<int, int>>{{7, 8}}));
    EXPECT_EQ(marked(svg, "idle"), (std::vector<std::pair<int, int>>{{-2, 0}}));
    EXPECT_EQ(marked(svg, "cool"), (std::vector<std::pair<int, int>>{{10, 12}}));
    const fftlog::Soak soak = fftlog::parseSoakLog(throttling).soaks[0];
    EXPECT_EQ(marked(svg, "throttled").front().first, soak.summary.throttleSecond);
    EXPECT_EQ(marked(svg, "hot").front().first, soak.summary.tripSecond);
    // Each series where it is: MFLOPS, the policy's clock, the zone.
    for (const char* column : {"MFLOPS", "policy0", "zone0"})
        EXPECT_NE(svg.find(std::string("data-column=\"") + column + "\""), std::string::npos)
            << column;
    // Beside it a steady soak shades nothing, nor does one without clocks
    // or zones.
    EXPECT_EQ(marked(soakChartsOfEveryShape()[1].second, "throttled"), marked(svg, "throttled"));
    EXPECT_EQ(marked(soakChartsOfEveryShape()[2].second, "throttled").size(), 0u);
}

TEST(FftlogSoakChart, NoTwoTextsOverlapAndNoneRunsPastTheEdge)
{
    for (const auto& [name, svg] : soakChartsOfEveryShape()) {
        SCOPED_TRACE(name);
        for (const std::string& overlap : overlappingTexts(svg))
            ADD_FAILURE() << overlap;
        const double width = svgOf(svg).width;
        for (const DrawnText& t : drawnTexts(svg)) {
            EXPECT_GE(t.left, 0) << t.text;
            EXPECT_LE(t.right, width) << t.text;
        }
    }
}

// Every axis has at least three labelled ticks in equal steps, each where
// its value lies: the time axis under each soak, and each panel's values.
TEST(FftlogSoakChart, EveryAxisHasThreeLabelledTicks)
{
    for (const auto& [name, svg] : soakChartsOfEveryShape()) {
        SCOPED_TRACE(name);
        std::vector<std::vector<std::pair<double, double>>> axes; // value, position
        std::string previous;
        for (const DrawnText& t : drawnTexts(svg)) {
            if (t.cls != "xtick" && t.cls != "ytick") {
                previous = t.cls;
                continue;
            }
            if (t.cls != previous || (t.cls == "ytick" && -t.y < axes.back().back().second))
                axes.emplace_back();
            axes.back().emplace_back(std::stod(t.text), t.cls == "xtick" ? t.left + t.right : -t.y);
            previous = t.cls;
        }
        ASSERT_GE(axes.size(), 2u);
        for (const auto& ticks : axes) {
            ASSERT_GE(ticks.size(), 3u);
            const double step = ticks[1].first - ticks[0].first;
            const double pixels = ticks[1].second - ticks[0].second;
            for (std::size_t k = 1; k < ticks.size(); ++k) {
                EXPECT_NEAR(ticks[k].first - ticks[k - 1].first, step, 1e-9 * std::fabs(step));
                EXPECT_NEAR(ticks[k].second - ticks[k - 1].second, pixels, 0.3);
                EXPECT_GT(ticks[k].second, ticks[k - 1].second);
            }
        }
    }
}

TEST(FftlogSoakChart, RendersAndIsWellFormed)
{
    REQUIRE_TOOL(FFTBENCH_RSVG_CONVERT, "rsvg-convert");
    REQUIRE_TOOL(FFTBENCH_XMLLINT, "xmllint");
    Scratch scratch;
    for (const auto& [name, text] : soakChartsOfEveryShape()) {
        SCOPED_TRACE(name);
        writeFile(scratch.path("chart.svg"), text);
        const Outcome lint =
            runTool(scratch.dir(), {FFTBENCH_XMLLINT, "--noout", "chart.svg"}, false);
        EXPECT_EQ(lint.status, 0) << lint.err;
        const Outcome png =
            runTool(scratch.dir(), {FFTBENCH_RSVG_CONVERT, "-o", "chart.png", "chart.svg"}, false);
        ASSERT_EQ(png.status, 0) << png.err;
        const auto [w, h] = pngSize(readFile(scratch.path("chart.png")));
        EXPECT_EQ(w, static_cast<unsigned>(svgOf(text).width));
        EXPECT_EQ(h, static_cast<unsigned>(svgOf(text).height));
        EXPECT_LT(text.size(), 400'000u);
    }
}

// ------------------------------------------------------- the comparison

TEST(FftlogSoakCompare, SustainedSpeedAndPeakTemperatureSideBySide)
{
    // Without a heatsink (A: two throttling soaks), with one (B: two steady).
    const fftlog::SoakSet set = soakSet(throttling + throttling + steady + steady);
    fftlog::Selector a, b;
    std::string error;
    ASSERT_TRUE(fftlog::parseSelector("1-2", a, error) && fftlog::parseSelector("3-4", b, error));
    const fftlog::SoakComparison c = fftlog::compareSoaks(set, a, b);
    EXPECT_EQ(c.a, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(c.b, (std::vector<std::size_t>{2, 3}));
    const auto row = [&](const std::string& key) {
        for (const fftlog::SoakCompareRow& r : c.rows)
            if (r.figure->key == key)
                return r;
        ADD_FAILURE() << key;
        return fftlog::SoakCompareRow{};
    };
    EXPECT_EQ(row("sustained_percent").medianA, 87.5);
    EXPECT_EQ(row("sustained_percent").medianB, 100.0);
    EXPECT_EQ(row("peak_celsius").medianA, 95.0);
    EXPECT_EQ(row("peak_celsius").medianB, 54.0);
    EXPECT_EQ(row("throttled_from_s").runsA, 2u);
    EXPECT_EQ(row("throttled_from_s").runsB, 0u);
    const std::string text = fftlog::writtenSoaks("table", set, &c);
    EXPECT_NE(text.find("A: 1-2: 2 soaks (1, 2) on m1; 0 stable, 2 throttled, 2 at the trip point"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("soaks with wrong results, of A: 1, 2; of B: none"), std::string::npos)
        << text;
    const nlohmann::json j = nlohmann::json::parse(fftlog::writtenSoaks("json", set, &c));
    EXPECT_EQ(j["comparison"]["rows"][0]["b_minus_a"], 12.5);
}

// ---------------------------------------------------- the command line

struct CliCase {
    const char* name;
    std::vector<std::string> args; // the logs by their names in the scratch folder
    int status;
    std::string err; // a part of standard error ("" for none at all)
    std::string out; // a part of standard output
};

TEST(FftlogSoakCli, KindsFormatsAndFolders)
{
    Scratch scratch;
    const std::string results = fftlog::sample::logText(fftlog::sample::makeRun(0));
    writeFile(scratch.path("FFT-soak.txt"), throttling);
    writeFile(scratch.path("FFT-tests.txt"), results);
    writeFile(scratch.path("soak-named-as-results.txt"), steady);
    writeFile(scratch.path("soak-cut.txt"), edited(steady, " Soak: load", " Soak: lode"));
    for (const char* board : {"b1", "b2"}) {
        std::filesystem::create_directory(scratch.path(board));
        writeFile(scratch.path(std::string(board) + "/FFT-soak.txt"), steady);
    }
    const std::vector<CliCase> cases = {
        {"a soak log gives the table of soaks", {"FFT-soak.txt"}, 0, "", "soak  machine  load s"},
        {"by its content, whatever its name", {"soak-named-as-results.txt"}, 0, "", " stable "},
        {"both kinds at once are refused",
         {"FFT-tests.txt", "FFT-soak.txt"},
         2,
         "fftlog: FFT-soak.txt is a soak log, FFT-tests.txt a results log: read the logs of one "
         "kind at a time\n",
         ""},
        {"a format of results logs only",
         {"--bmf", "FFT-soak.txt"},
         2,
         "fftlog: --bmf takes results logs, and FFT-soak.txt is a soak log\n",
         ""},
        {"each folder a machine",
         {"--markdown", "--machine-by-folder", "b1/FFT-soak.txt", "b2/FFT-soak.txt"},
         0,
         "",
         " | b2 | Sample Board CPU | b2/FFT-soak.txt:12 | 10 | 2 | stable | "},
        {"a side that selects no soak",
         {"--compare", "1", "machine:nowhere", "FFT-soak.txt"},
         1,
         "fftlog: --compare B: 'machine:nowhere' selects no soak\n",
         ""},
        {"a log of no kind goes with the others", {"/dev/null", "FFT-soak.txt"}, 0, "", "WRONG: 1"},
        {"no soak in the log",
         {"soak-cut.txt"},
         1,
         "fftlog: soak-cut.txt:14: run 1: garbled settings line; left out\n"
         "fftlog: soak-cut.txt: no soak found\n",
         ""},
    };
    for (const CliCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {FFTLOG_EXE};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const Outcome r = run(scratch.dir(), argv);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.err.empty())
            EXPECT_EQ(r.err, "");
        else
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    }
}

// A soak cut short in a log that soakbench holds (its lock) is the soak
// still going on: read as far as it goes, and said to be in progress.
TEST(FftlogSoakCli, ASoakThatSoakbenchHoldsIsInProgress)
{
    Scratch scratch;
    writeFile(scratch.path("FFT-soak.txt"), steady + cutAt6());
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "not held");
        const int fd = open(scratch.path("FFT-soak.txt").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        if (held) {
            ASSERT_EQ(flock(fd, LOCK_EX), 0);
        }
        const Outcome r = run(scratch.dir(), {FFTLOG_EXE, "FFT-soak.txt"});
        close(fd);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string what =
            held ? "in progress (soakbench holds the log); read as far as it goes"
                 : "cut short after second 5: no summary; read as far as it goes";
        EXPECT_EQ(r.err,
                  "fftlog: FFT-soak.txt:" + std::to_string(lines(steady + cutAt6()).size() + 1) +
                      ": run 2: " + what + "\n");
        EXPECT_NE(r.out.find("   2  m1         6/10      2  cut short"), std::string::npos)
            << r.out;
    }
}

// The fleet's summary of its boards' soaks, and their count through JSON,
// as docs/fftlog.md gives the commands; a soak log through a pipe.
TEST(FftlogSoakCli, TheFleetSummaryAndCountAndAPipe)
{
    Scratch scratch;
    for (const char* board : {"pi-a", "pi-b", "pi-c"}) {
        std::filesystem::create_directories(scratch.path(std::string("fleet-logs/") + board));
        writeFile(scratch.path(std::string("fleet-logs/") + board + "/FFT-soak.txt"),
                  board == std::string("pi-b") ? throttling + steady : steady);
    }
    const std::vector<std::string> logs = {"fleet-logs/pi-a/FFT-soak.txt",
                                           "fleet-logs/pi-b/FFT-soak.txt",
                                           "fleet-logs/pi-c/FFT-soak.txt"};
    std::vector<std::string> argv = {FFTLOG_EXE, "--json", "--machine-by-folder"};
    argv.insert(argv.end(), logs.begin(), logs.end());
    const Outcome json = run(scratch.dir(), argv);
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json j = nlohmann::json::parse(json.out);
    EXPECT_EQ(j["soaks"].size(), 4u);
    std::vector<std::string> wrongBoards;
    for (const nlohmann::json& s : j["soaks"])
        if (s["verdict"] != "stable")
            wrongBoards.push_back(s["machine"]);
    EXPECT_EQ(wrongBoards, (std::vector<std::string>{"pi-b"}));
    std::string fftlog;
    for (const std::string& word : testing_support::emulator())
        fftlog += word + " ";
    fftlog += FFTLOG_EXE;
    const Outcome piped =
        run(scratch.dir(), {"sh", "-c", "cat " + logs[1] + " | " + fftlog + " --csv /dev/stdin"},
            Where::host);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(lines(piped.out).size(), 1u + 2 * 14) << piped.out;
}

} // namespace
