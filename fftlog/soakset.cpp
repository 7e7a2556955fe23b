#include "fftlog/soakset.hpp"

#include "harness/conditions.hpp"
#include "support/soakformat.hpp"

#include <algorithm>

namespace fftlog {

namespace {

constexpr int minute = 60;

// The load seconds' mean MFLOPS from second `from` to `to` of the load.
double meanMflops(const Soak& soak, int from, int to)
{
    double sum = 0;
    int count = 0;
    for (const SoakRow& row : soak.rows)
        if (row.phase == 1 && row.second >= from && row.second < to) {
            sum += row.mflops;
            ++count;
        }
    return count > 0 ? sum / count : 0;
}

bool throttledAt(const Soak& soak, std::size_t r, std::vector<long long>& highest)
{
    const SoakRow& row = soak.rows[r];
    bool throttled = row.flags != noReading && (row.flags & 0xf) != 0;
    if (row.phase != 1)
        return throttled;
    for (std::size_t k = 0, p = 0; k < soak.columns.size(); ++k) {
        if (soak.kinds[k] != SoakColumn::policy)
            continue;
        const long long mhz = soak.cell(r, k);
        if (mhz != noReading && mhz > 0) {
            throttled = throttled || static_cast<double>(mhz) < soakformat::throttleShare *
                                                                    static_cast<double>(highest[p]);
            highest[p] = std::max(highest[p], mhz);
        }
        ++p;
    }
    return throttled;
}

bool hotAt(const Soak& soak, std::size_t r)
{
    for (std::size_t k = 0, z = 0; k < soak.columns.size(); ++k) {
        if (soak.kinds[k] != SoakColumn::zone)
            continue;
        const SoakZone& zone = soak.zones[z++];
        const long long limit = zone.hasTrip ? zone.tripTenths : harness::hotMilliWithoutTrip / 100;
        const long long tenths = soak.cell(r, k);
        if (tenths != noReading && tenths >= limit)
            return true;
    }
    return false;
}

} // namespace

std::vector<Span> spansOf(const std::vector<int>& seconds)
{
    std::vector<Span> spans;
    for (const int s : seconds) {
        if (!spans.empty() && spans.back().to == s)
            ++spans.back().to;
        else
            spans.push_back({s, s + 1});
    }
    return spans;
}

SoakFigures soakFiguresOf(const Soak& soak)
{
    SoakFigures f;
    f.cores = static_cast<int>(soak.cpus.size());
    int lastLoad = 0;
    for (const SoakRow& row : soak.rows)
        if (row.phase == 1) {
            ++f.loadRun;
            lastLoad = row.second + 1;
        }
    f.mflopsLoad = meanMflops(soak, 0, lastLoad);
    f.mflopsFirst = meanMflops(soak, 0, std::min(minute, lastLoad));
    f.mflopsLast = meanMflops(soak, std::max(0, lastLoad - minute), lastLoad);
    std::vector<long long> highest(soak.policies.size(), 0);
    std::vector<int> throttled, hot;
    for (std::size_t r = 0; r < soak.rows.size(); ++r) {
        const SoakRow& row = soak.rows[r];
        if (throttledAt(soak, r, highest))
            throttled.push_back(row.second);
        if (hotAt(soak, r))
            hot.push_back(row.second);
        if (row.wrong > 0) {
            f.wrongSeconds.emplace_back(row.second, row.wrong);
            f.wrong += row.wrong;
        }
    }
    f.throttled = spansOf(throttled);
    f.hot = spansOf(hot);
    // A wrong result is never hidden: the verdict's count, or the rows'
    // where they count more.
    if (soak.summary.verdict)
        f.wrong = std::max(f.wrong, soak.summary.wrong);
    f.verdict = f.wrong > 0            ? SoakVerdict::wrong
                : soak.summary.verdict ? SoakVerdict::stable
                                       : SoakVerdict::unfinished;
    return f;
}

void placeSoak(SoakSet& set, Soak&& soak)
{
    Run run;
    run.number = soak.number;
    run.line = soak.line;
    run.version = soakformat::version;
    run.program = soakProgram;
    run.startDate = soak.startDate;
    run.endDate = soak.endDate;
    run.cpu = soak.cpu;
    run.kernel = soak.kernel;
    set.runs.entries.push_back(place(set.runs, std::move(run)));
    set.figures.push_back(soakFiguresOf(soak));
    set.soaks.push_back(std::move(soak));
}

SoakSet soakSetOf(const SoakLog& log, const std::string& file)
{
    SoakSet set;
    const std::size_t f = addFile(set.runs, file);
    for (const Soak& soak : log.soaks) {
        Soak copy = soak;
        placeSoak(set, std::move(copy));
    }
    for (const Warning& w : log.warnings)
        addWarning(set.runs, {f, w});
    endFile(set.runs, log.runsFound);
    return set;
}

} // namespace fftlog
