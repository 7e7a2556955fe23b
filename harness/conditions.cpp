// The sweep's snapshots of the machine, and their judgement into the
// condition lines of the report.
#include "harness/conditions.hpp"
#include "harness/append.hpp"
#include "harness/logfile.hpp"
#include "support/logformat.hpp"
#include "support/support.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace harness {

using logformat::precisions;
using logformat::sizeCount;
using support::Snapshot;

char conditionchars[logformat::conditionKindCount * conditionLineSize];
int conditionLines;

namespace {

SweepConditions seen;
const char* sweepRoot = "";
int taken;
int intervalsSeen;

// A snapshot of the parts that the judging reads from it.
void take(unsigned parts, support::ProcessorTimes* processors = nullptr)
{
    if (taken < snapshotsPerRun)
        support::takeSnapshot(sweepRoot, seen.zones, seen.shots[taken++], parts, processors);
}

// Where a condition was seen: by report row and precision.
struct Marks {
    bool at[sizeCount][precisions];
    int count;
};

void mark(Marks& m, const SweepConditions& s, int interval)
{
    const Interval& i = s.intervals[interval];
    if (!m.at[i.row][i.precision])
        ++m.count;
    m.at[i.row][i.precision] = true;
}

// The interval that a snapshot belongs to: its own, the first for the one
// before the sweep, the last for the one after it.
int intervalOf(int shot) { return std::clamp((shot - 1) / 2, 0, intervalsPerRun - 1); }

// A fixed buffer that formatted text is appended to, cut once it is full.
struct Text {
    char* buffer;
    std::size_t size;
    std::size_t used = 0;
    template <class... Values> void add(const char* format, Values... values)
    {
        append(buffer, size, used, format, values...);
    }
};

// "every size", or the marked rows as ranges per precision:
// "1K-16K SP, 64K SP, 1K-1024K DP".
void sizesText(const Marks& m, Text& out)
{
    if (m.count == intervalsPerRun) {
        out.add("%s", logformat::everySize);
        return;
    }
    const char* separator = "";
    for (int precision = 0; precision < precisions; ++precision)
        for (int r = 0; r < sizeCount; ++r) {
            if (!m.at[r][precision] || (r > 0 && m.at[r - 1][precision]))
                continue;
            int last = r;
            while (last + 1 < sizeCount && m.at[last + 1][precision])
                ++last;
            out.add("%s%dK", separator, logformat::sizeK(r));
            if (last > r)
                out.add("-%dK", logformat::sizeK(last));
            out.add(" %s", logformat::precisionName(precision));
            separator = ", ";
        }
}

long mhz(long khz) { return (khz + 500) / 1000; }

// --- the clock --------------------------------------------------------------

struct SlowClock {
    Marks marks{};
    long lowKHz = 0;
    long highKHz = 0;
    const support::ClockReading* lowest = nullptr;
};

bool belowTop(long khz, long topKHz)
{
    return static_cast<double>(khz) < slowClockShare * static_cast<double>(topKHz);
}

void noteSlow(SlowClock& slow, const SweepConditions& s, int interval, long khz,
              const support::ClockReading& reading)
{
    mark(slow.marks, s, interval);
    if (slow.lowest == nullptr || khz < slow.lowKHz) {
        slow.lowKHz = khz;
        slow.lowest = &reading;
    }
    slow.highKHz = std::max(slow.highKHz, khz);
}

// The clocks at which time_in_state counted time between two readings of one
// policy.
void slowStates(SlowClock& slow, const SweepConditions& s, int interval)
{
    const support::ClockReading& b = s.shots[1 + 2 * interval].clock;
    const support::ClockReading& a = s.shots[2 + 2 * interval].clock;
    if (!a.valid || !b.valid || a.policy != b.policy || a.states != b.states)
        return;
    for (int i = 0; i < a.states; ++i)
        if (a.stateKHz[i] == b.stateKHz[i] && a.stateTicks[i] > b.stateTicks[i] &&
            belowTop(a.stateKHz[i], a.topKHz))
            noteSlow(slow, s, interval, a.stateKHz[i], a);
}

bool clockLine(const SweepConditions& s, Text& out)
{
    SlowClock slow;
    for (int k = 0; k < intervalsPerRun; ++k) {
        const support::ClockReading& after = s.shots[2 + 2 * k].clock;
        if (after.valid && belowTop(after.curKHz, after.topKHz))
            noteSlow(slow, s, k, after.curKHz, after);
        slowStates(slow, s, k);
    }
    if (slow.lowest == nullptr)
        return false;
    char clocks[48], limit[32];
    if (mhz(slow.lowKHz) == mhz(slow.highKHz))
        std::snprintf(clocks, sizeof clocks, "%ld MHz", mhz(slow.lowKHz));
    else
        std::snprintf(clocks, sizeof clocks, "%ld-%ld MHz", mhz(slow.lowKHz), mhz(slow.highKHz));
    if (slow.lowest->limitKHz > 0)
        std::snprintf(limit, sizeof limit, "%ld MHz", mhz(slow.lowest->limitKHz));
    else
        std::snprintf(limit, sizeof limit, "unknown");
    char sizes[conditionLineSize];
    Text sizesOut{sizes, sizeof sizes};
    sizesText(slow.marks, sizesOut);
    const char* governor = slow.lowest->governor[0] != '\0' ? slow.lowest->governor : "unknown";
    out.add(logformat::clockFormat, clocks, mhz(slow.lowest->topKHz), sizes, governor, limit);
    return true;
}

// --- the firmware -----------------------------------------------------------

bool firmwareLine(const SweepConditions& s, Text& out)
{
    Marks marks{};
    unsigned long flags = 0;
    const Snapshot* before = nullptr; // the last one that read the flags
    for (int i = 0; i < snapshotsPerRun; ++i) {
        const Snapshot& now = s.shots[i];
        if (!now.throttledValid)
            continue;
        unsigned long seenNow = now.throttled & 0xf;
        // "Has occurred since boot" bits that the sweep saw being set.
        if (before != nullptr)
            seenNow |= (now.throttled >> 16) & ~(before->throttled >> 16) & 0xf;
        if (seenNow != 0)
            mark(marks, s, intervalOf(i));
        flags |= seenNow;
        before = &now;
    }
    if (flags == 0)
        return false;
    char words[96];
    Text wordsOut{words, sizeof words};
    const char* separator = "";
    for (int bit = 0; bit < 4; ++bit)
        if ((flags >> bit) & 1) {
            wordsOut.add("%s%s", separator, logformat::firmwareFlagNames[bit]);
            separator = ", ";
        }
    char sizes[conditionLineSize];
    Text sizesOut{sizes, sizeof sizes};
    sizesText(marks, sizesOut);
    out.add(logformat::firmwareFormat, words, sizes);
    return true;
}

// --- the heat ---------------------------------------------------------------

int limitOf(const support::Zones& zones, int zone)
{
    return zones.limitMilli[zone] > 0 ? zones.limitMilli[zone] : hotMilliWithoutTrip;
}

bool heatLine(const SweepConditions& s, Text& out)
{
    Marks marks{};
    int hottest = -1, hottestMilli = 0;
    for (int i = 0; i < snapshotsPerRun; ++i)
        for (int z = 0; z < support::maxZones; ++z) {
            const Snapshot& now = s.shots[i];
            if (!s.zones.watched[z] || !now.tempValid[z] || now.tempMilli[z] < limitOf(s.zones, z))
                continue;
            mark(marks, s, intervalOf(i));
            if (hottest < 0 || now.tempMilli[z] > hottestMilli) {
                hottest = z;
                hottestMilli = now.tempMilli[z];
            }
        }
    if (hottest < 0)
        return false;
    char zone[support::nameSize + 16];
    if (s.zones.type[hottest][0] != '\0')
        std::snprintf(zone, sizeof zone, "%s", s.zones.type[hottest]);
    else
        std::snprintf(zone, sizeof zone, "thermal_zone%d", hottest);
    char sizes[conditionLineSize];
    Text sizesOut{sizes, sizeof sizes};
    sizesText(marks, sizesOut);
    out.add(logformat::heatFormat, hottestMilli / 1000, zone, limitOf(s.zones, hottest) / 1000,
            sizes);
    return true;
}

// --- other work -------------------------------------------------------------

bool otherWorkLine(const SweepConditions& s, Text& out)
{
    const Snapshot& first = s.shots[0];
    const Snapshot& last = s.shots[snapshotsPerRun - 1];
    if (!first.timed || !last.timed || !first.usageValid || !last.usageValid)
        return false;
    const double wall = support::interval(first.at, last.at) * 1e6;
    const double own = static_cast<double>(last.cpuMicros - first.cpuMicros);
    if (!(wall > 0))
        return false;
    const double waited = std::max(0.0, wall - own) / wall;
    const long switches = std::max(0L, last.involuntary - first.involuntary);
    const long long total = last.totalTicks - first.totalTicks;
    const long long steal = last.stealTicks - first.stealTicks;
    // Counters that went back, or steal counted beyond the time it is part
    // of, are no reading of it.
    const bool stealRead =
        first.statValid && last.statValid && total > 0 && steal >= 0 && steal <= total;
    const double stolen = stealRead ? static_cast<double>(steal) / static_cast<double>(total) : 0;
    if (waited <= waitedShare && stolen <= stolenShare)
        return false;
    if (stealRead)
        out.add(logformat::otherWorkStealFormat, waited * 100, switches, stolen * 100);
    else
        out.add(logformat::otherWorkFormat, waited * 100, switches);
    return true;
}

// --- the measured clock ---------------------------------------------------------

// How far the measured clock lies from cpufreq's current figure, as a share
// of it; and whether it lies outside what an honest kernel gives.
double claimOff(const support::MeasuredClock& m)
{
    return std::abs(static_cast<double>(m.measuredKHz) / static_cast<double>(m.curKHz) - 1);
}
bool claimDiffers(const support::MeasuredClock& m)
{
    if (!m.valid || m.curKHz <= 0)
        return false;
    const auto measured = static_cast<double>(m.measuredKHz);
    return measured < (1 - clockClaimShare) * static_cast<double>(m.curKHz) ||
           measured > (1 + clockClaimShare) * static_cast<double>(std::max(m.curKHz, m.topKHz));
}

bool clockClaimLine(const SweepConditions& s, Text& out)
{
    const bool before = claimDiffers(s.measured[0]);
    const bool after = claimDiffers(s.measured[1]);
    if (!before && !after)
        return false;
    // The one further off where both are.
    const bool first = before && (!after || claimOff(s.measured[0]) >= claimOff(s.measured[1]));
    const support::MeasuredClock& m = s.measured[first ? 0 : 1];
    out.add(logformat::clockClaimFormat, mhz(m.measuredKHz), mhz(m.curKHz), mhz(m.topKHz),
            logformat::clockClaimWhen[before && after ? 2 : after ? 1 : 0]);
    return true;
}

// --- the other processors -----------------------------------------------------

bool sharedLine(const SweepConditions& s, Text& out)
{
    const support::ProcessorTimes& a = s.processors[0];
    const support::ProcessorTimes& b = s.processors[1];
    if (!a.valid || !b.valid)
        return false;
    // The processors the program was seen on carry its own time.
    bool own[support::maxCpus] = {};
    for (const Snapshot& shot : s.shots)
        if (shot.cpu >= 0 && shot.cpu < support::maxCpus)
            own[shot.cpu] = true;
    long long busy = 0, total = 0;
    int others = 0;
    for (int c = 0; c < support::maxCpus; ++c) {
        const long long db = b.busy[c] - a.busy[c];
        const long long dt = b.total[c] - a.total[c];
        // Counters that went back, or busy beyond the time it is part of,
        // are no reading of it.
        if (own[c] || !a.read[c] || !b.read[c] || dt <= 0 || db < 0 || db > dt)
            continue;
        busy += db;
        total += dt;
        ++others;
    }
    if (others == 0)
        return false;
    const double share = static_cast<double>(busy) / static_cast<double>(total);
    if (share <= sharedShare)
        return false;
    out.add(logformat::sharedFormat, share * 100, others, others == 1 ? "" : "s");
    return true;
}

// --- the kinds of core --------------------------------------------------------

bool kindLine(const SweepConditions& s, Text& out)
{
    const support::Cores& c = s.cores;
    if (c.kinds < 2)
        return false;
    // Where the program was at each snapshot, the kinds in the order seen.
    Marks marks[support::maxKinds] = {};
    int order[support::maxKinds];
    int kindsSeen = 0;
    for (int i = 0; i < snapshotsPerRun; ++i) {
        const int k = support::kindOf(c, s.shots[i].cpu);
        if (k < 0)
            continue;
        if (marks[k].count == 0)
            order[kindsSeen++] = k;
        mark(marks[k], s, intervalOf(i));
    }
    if (kindsSeen == 0)
        return false;
    if (kindsSeen == 1) {
        out.add(logformat::kindsFormat, c.name[order[0]], c.members[order[0]], c.processors);
        return true;
    }
    char parts[conditionLineSize];
    Text partsOut{parts, sizeof parts};
    for (int j = 0; j < kindsSeen; ++j) {
        const int k = order[j];
        char sizes[conditionLineSize];
        Text sizesOut{sizes, sizeof sizes};
        sizesText(marks[k], sizesOut);
        partsOut.add("%s", j > 0 ? "; " : "");
        partsOut.add(logformat::kindsMovedPart, c.name[k], c.members[k], c.processors, sizes);
    }
    out.add(logformat::kindsMovedFormat, parts);
    return true;
}

// --- the kinds of line ----------------------------------------------------------

// The judging of each kind of condition line, one row per row of
// logformat::conditionKinds and in its order: a function that appends the
// kind's line where the sweep saw the condition, and says whether it did.
struct Judging {
    const char* prefix;
    bool (*judge)(const SweepConditions&, Text&);
};
constexpr Judging judgings[] = {
    {logformat::clockPrefix, clockLine},
    {logformat::clockClaimPrefix, clockClaimLine},
    {logformat::firmwarePrefix, firmwareLine},
    {logformat::heatPrefix, heatLine},
    {logformat::otherWorkPrefix, otherWorkLine},
    {logformat::sharedPrefix, sharedLine},
    {logformat::kindsPrefix, kindLine},
};

constexpr bool judgingsFollowTheKinds()
{
    if (std::size(judgings) != std::size(logformat::conditionKinds))
        return false;
    // Compared by their characters, as a sanitizer build does not compare
    // addresses at compile time.
    for (std::size_t k = 0; k < std::size(judgings); ++k)
        if (!logformat::startsWith(judgings[k].prefix, logformat::conditionKinds[k].prefix) ||
            !logformat::startsWith(logformat::conditionKinds[k].prefix, judgings[k].prefix))
            return false;
    return true;
}
static_assert(judgingsFollowTheKinds(), "one judging per kind of condition line, in its order");

} // namespace

void formatConditions(const SweepConditions& s)
{
    Text out{conditionchars, sizeof conditionchars};
    conditionchars[0] = '\0';
    conditionLines = 0;
    for (const Judging& j : judgings)
        conditionLines += j.judge(s, out) ? 1 : 0;
}

const SweepConditions& conditionsSeen() { return seen; }

void conditionsBeforeSweep(const char* root)
{
    sweepRoot = root;
    taken = 0;
    intervalsSeen = 0;
    conditionchars[0] = '\0';
    conditionLines = 0;
    support::readZones(root, seen.zones);
    support::readCores(root, seen.cores);
    take(support::everyPart, &seen.processors[0]);
    support::measureClock(root, seen.cores.native, seen.measured[0]);
}

void conditionsBeforeTables(int row, int precision)
{
    if (intervalsSeen < intervalsPerRun)
        seen.intervals[intervalsSeen++] = {row, precision};
    take(support::clockPart);
}

void conditionsAfterPasses()
{
    take(support::clockPart | support::heatPart | support::firmwarePart);
}

void conditionsAfterSweep()
{
    support::measureClock(sweepRoot, seen.cores.native, seen.measured[1]);
    take(support::everyPart, &seen.processors[1]);
    if (taken == snapshotsPerRun && intervalsSeen == intervalsPerRun)
        formatConditions(seen);
}

void pointToConditions(const char* program)
{
    if (conditionLines == 0)
        return;
    const bool one = conditionLines == 1;
    std::fprintf(messages(), logformat::conditionsPointerFormat, program, conditionLines,
                 one ? "" : "s", one ? "s" : "");
}

} // namespace harness
