// libFuzzer target: any bytes through the log reader and every writer: each
// format of the registry (formats.hpp) and each one written to a file (the
// chart, the page), with and without a comparison; and the same bytes
// through the soak log's reader and every soak writer, and the telling of
// a log's kind.
// Beyond the sanitizers it checks what the reader promises about its
// result, and traps when a promise is broken.
#include "fftlog/compare.hpp"
#include "fftlog/read/date.hpp"
#include "fftlog/read/kind.hpp"
#include "fftlog/read/reader.hpp"
#include "fftlog/read/soakreader.hpp"
#include "fftlog/runset.hpp"
#include "fftlog/soakcompare.hpp"
#include "fftlog/soakset.hpp"
#include "fftlog/text/textutil.hpp"
#include "fftlog/write/benchvalues.hpp"
#include "fftlog/write/formats.hpp"
#include "fftlog/write/soakwriter.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace {

void require(bool ok)
{
    if (!ok)
        __builtin_trap();
}

// What the reader promises of each run it hands on.
void checkRun(const fftlog::Run& run)
{
    require(fftlog::reading::validDate(run.startDate) && fftlog::reading::validDate(run.endDate));
    for (const auto& row : run.ms)
        for (const auto& precision : row)
            for (const double ms : precision)
                require(std::isfinite(ms));
    for (const std::string* name : {&run.cpu, &run.kernel})
        require(fftlog::printable(*name) == *name);
    require(run.failedChecks.size() <= 2 * logformat::sizeCount);
    require(run.conditions.size() <= logformat::conditionKindCount);
}

// Any bytes through the reader: every run found is either read or warned
// about, numbered in file order, and the reader holds at most a run and
// the host text before it, however long the input.
fftlog::Log readChecked(std::string_view text)
{
    fftlog::Log log;
    const fftlog::ReadSummary summary =
        fftlog::readLog(text, {[&](fftlog::Run&& run) { log.runs.push_back(std::move(run)); },
                               [&](fftlog::Warning&& w) { log.warnings.push_back(std::move(w)); },
                               [&](fftlog::Warning&& n) { log.notes.push_back(std::move(n)); }});
    log.runsFound = summary.runsFound;
    require(log.runs.size() + log.warnings.size() == static_cast<std::size_t>(log.runsFound));
    require(summary.mostHeld <= 64 * 1024);
    int previous = 0;
    std::size_t w = 0;
    for (const fftlog::Run& run : log.runs) {
        while (w < log.warnings.size() && log.warnings[w].run < run.number)
            require(log.warnings[w++].run > previous);
        require(run.number > previous);
        previous = run.number;
        checkRun(run);
    }
    return log;
}

// Every writer: each format of the registry and each one written to a
// file, with and without a comparison (of kinds of core too); no two
// machines and no two benchmarks share a name, and every machine's name is
// printable, whatever the CPU names, kernel lines and kinds of core.
void checkWriters(const fftlog::Log& log)
{
    const fftlog::RunSet set = fftlog::runSetOf(log, "fuzz");
    std::set<std::string> labels;
    for (const fftlog::Machine& m : set.machines) {
        require(fftlog::printable(m.label) == m.label);
        labels.insert(m.label);
    }
    require(labels.size() == set.machines.size());
    fftlog::BenchValues bench;
    for (const fftlog::Entry& e : set.entries)
        bench.add(set, e);
    const std::vector<fftlog::BenchValue> values = bench.values(set);
    std::set<std::string> names;
    for (const fftlog::BenchValue& v : values)
        names.insert(v.name);
    require(names.size() == values.size());
    fftlog::Selector a;
    fftlog::Selector b;
    std::string error;
    require(fftlog::parseSelector("1-2,machine:a", a, error) &&
            fftlog::parseSelector("program:blockbench", b, error));
    const fftlog::Comparison c = fftlog::compare(set, a, b);
    fftlog::Selector kindA;
    fftlog::Selector kindB;
    require(fftlog::parseSelector("kind:cortex-a7,kind:mixed", kindA, error) &&
            fftlog::parseSelector("machine:a,kind:cortex-a15", kindB, error));
    const fftlog::Comparison kinds = fftlog::compare(set, kindA, kindB);
    for (const fftlog::Format& format : fftlog::formats()) {
        // Every format writes something for the runs, if only a heading,
        // and for the comparison.
        const std::string runs = fftlog::written(format.name, set);
        require(log.runs.empty() || !runs.empty());
        require(!fftlog::written(format.name, set, &c).empty());
        require(!fftlog::written(format.name, set, &kinds).empty());
    }
    for (const fftlog::FileFormat& format : fftlog::fileFormats())
        for (const fftlog::Comparison* with : {static_cast<const fftlog::Comparison*>(nullptr), &c})
            require(
                !fftlog::written(format.make, set, with, {false, with != nullptr, "fuzz"}).empty());
    for (const fftlog::Warning& warning : log.warnings)
        require(!fftlog::formatWarning(warning, "fuzz").empty());
}

// What the soak reader promises of each soak it hands on: its series in
// order with a cell for each of its columns, printable host texts.
void checkSoak(const fftlog::Soak& soak)
{
    require(soak.cells.size() == soak.rows.size() * soak.columns.size());
    require(soak.kinds.size() == soak.columns.size());
    require(!soak.cpus.empty() && !soak.tasks.empty());
    for (std::size_t r = 1; r < soak.rows.size(); ++r)
        require(soak.rows[r - 1].second < soak.rows[r].second);
    for (const fftlog::SoakRow& row : soak.rows)
        require(std::isfinite(row.mflops) && row.phase >= 0 && row.phase < 3);
    for (const std::string* name : {&soak.cpu, &soak.kernel})
        require(fftlog::printable(*name) == *name);
    require(fftlog::reading::validDate(soak.startDate));
}

// Any bytes through the soak reader: every run found is read or warned
// about, in file order, and between soaks it holds at most a few KiB.
fftlog::SoakLog readSoakChecked(std::string_view text)
{
    fftlog::SoakLog log;
    const fftlog::ReadSummary summary = fftlog::readSoakLog(
        text, {[&](fftlog::Soak&& s) { log.soaks.push_back(std::move(s)); },
               [&](fftlog::Warning&& w) { log.warnings.push_back(std::move(w)); },
               [&](fftlog::Warning&& n) { log.notes.push_back(std::move(n)); }});
    log.runsFound = summary.runsFound;
    require(log.soaks.size() + log.warnings.size() == static_cast<std::size_t>(log.runsFound));
    require(summary.mostHeld <= 64 * 1024);
    int previous = 0;
    for (const fftlog::Soak& soak : log.soaks) {
        require(soak.number > previous);
        previous = soak.number;
        checkSoak(soak);
    }
    return log;
}

// Every soak writer, with and without a comparison.
void checkSoakWriters(const fftlog::SoakLog& log)
{
    const fftlog::SoakSet set = fftlog::soakSetOf(log, "fuzz");
    fftlog::Selector a;
    fftlog::Selector b;
    std::string error;
    require(fftlog::parseSelector("1-2,machine:a", a, error) &&
            fftlog::parseSelector("program:soakbench", b, error));
    const fftlog::SoakComparison c = fftlog::compareSoaks(set, a, b);
    for (const char* name : {"table", "csv", "json", "markdown", "--svg", "--html"})
        for (const fftlog::SoakComparison* with :
             {static_cast<const fftlog::SoakComparison*>(nullptr), &c})
            require(!fftlog::writtenSoaks(fftlog::soakFormat(name), set, with,
                                          {false, with != nullptr, "fuzz"})
                         .empty() ||
                    (with == nullptr && log.soaks.empty()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkWriters(readChecked(text));
    checkSoakWriters(readSoakChecked(text));
    const fftlog::LogKind kind = fftlog::kindOf(text);
    require(kind == fftlog::LogKind::none || kind == fftlog::LogKind::results ||
            kind == fftlog::LogKind::soak);
    return 0;
}
