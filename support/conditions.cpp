// Reading the machine's conditions from its small files.  Every file is
// opened without blocking, read only when it is a regular file, and read
// into a fixed buffer; a file that fills its buffer is taken to be damaged.
#include "support/conditions.hpp"
#include "support/clockchain.hpp"
#include "support/support.hpp"

#include <cstdio>
#include <cstring>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace support {

namespace {

using files::atEnd;
using files::makePath;
using files::maxCount;
using files::nextNumber;
using files::path;
using files::readNumber;
using files::readText;
using files::text;

// /proc/stat as far as its lines of each processor, where they are asked for.
char statText[statSize];

constexpr char cpufreqDir[] = "%s/sys/devices/system/cpu/cpu%d/cpufreq";
constexpr char zoneFile[] = "%s/sys/class/thermal/thermal_zone%d/%s";
constexpr char tripFile[] = "%s/sys/class/thermal/thermal_zone%d/trip_point_%d_%s";
constexpr char throttledFile[] = "%s/sys/devices/platform/soc/soc:firmware/get_throttled";
constexpr char statFile[] = "%s/proc/stat";

constexpr long minKHz = 1'000;        // 1 MHz
constexpr long maxKHz = 100'000'000;  // 100 GHz
constexpr int minTempMilli = -60'000; // -60 degrees
constexpr int maxTempMilli = 200'000; // 200 degrees
constexpr int minTripMilli = 20'000;  // a passive trip below 20 degrees is no limit
constexpr int maxTripMilli = 150'000;

template <std::size_t size> bool readWord(char (&out)[size])
{
    return files::readWord(out, size);
}

// The number of the policy that the processor's cpufreq folder links to
// ("../cpufreq/policy4"), or the processor's own where it is no link.
int policyOf(int cpu)
{
    char link[128];
    const ssize_t n = readlink(path, link, sizeof link - 1);
    if (n <= 0)
        return cpu;
    link[n] = '\0';
    const char* name = std::strrchr(link, '/');
    name = name != nullptr ? name + 1 : link;
    long long policy = 0;
    if (std::strncmp(name, "policy", 6) != 0)
        return cpu;
    const char* p = name + 6;
    return nextNumber(p, 10, 0, 1 << 20, policy) && atEnd(p) ? static_cast<int>(policy) : cpu;
}

// stats/time_in_state: lines of a clock in kHz and the time spent at it.
// Any line out of shape, and the whole file is ignored.
void readStates(ClockReading& c, const char* dir)
{
    c.states = 0;
    if (!makePath("%s/stats/time_in_state", dir) || !readText(true))
        return;
    int states = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        long long khz = 0, ticks = 0;
        if (states == maxStates || !nextNumber(p, 10, minKHz, maxKHz, khz) ||
            !nextNumber(p, 10, 0, maxCount, ticks) || *p != '\n')
            return;
        c.stateKHz[states] = static_cast<long>(khz);
        c.stateTicks[states] = ticks;
        ++states;
    }
    c.states = states;
}

long readKHz(const char* dir, const char* file)
{
    long long khz = 0;
    return makePath("%s/%s", dir, file) && readNumber(10, minKHz, maxKHz, khz)
               ? static_cast<long>(khz)
               : 0;
}

void readClockState(const char* root, int cpu, ClockReading& c)
{
    c = ClockReading{};
    char dir[sizeof path];
    if (cpu < 0 || !makePath(cpufreqDir, root, cpu))
        return;
    std::memcpy(dir, path, sizeof dir);
    c.policy = policyOf(cpu);
    c.curKHz = readKHz(dir, "scaling_cur_freq");
    c.topKHz = readKHz(dir, "cpuinfo_max_freq");
    c.limitKHz = readKHz(dir, "scaling_max_freq");
    c.valid = c.curKHz > 0 && c.topKHz > 0;
    if (!makePath("%s/scaling_governor", dir) || !readWord(c.governor))
        c.governor[0] = '\0';
    readStates(c, dir);
}

// The first passive trip point of the zone, or 0.
int passiveTrip(const char* root, int zone)
{
    for (int t = 0; t < maxTrips; ++t) {
        char type[nameSize];
        long long milli = 0;
        if (!makePath(tripFile, root, zone, t, "type") || !readWord(type) ||
            std::strcmp(type, "passive") != 0)
            continue;
        if (makePath(tripFile, root, zone, t, "temp") &&
            readNumber(10, minTripMilli, maxTripMilli, milli))
            return static_cast<int>(milli);
    }
    return 0;
}

// Whether a zone's type names the processor or the chip it is on, in any
// case: "cpu-thermal", "TCPU", "soc_thermal", "bigcore0-thermal",
// "x86_pkg_temp".
bool namesTheProcessor(const char* type)
{
    constexpr const char* words[] = {"cpu", "soc", "core", "pkg"};
    for (const char* at = type; *at != '\0'; ++at)
        for (const char* word : words) {
            std::size_t i = 0;
            while (word[i] != '\0' && (at[i] | 0x20) == word[i])
                ++i;
            if (word[i] == '\0')
                return true;
        }
    return false;
}

bool readTemp(const char* root, int zone, int& milli)
{
    long long value = 0;
    if (!makePath(zoneFile, root, zone, "temp") ||
        !readNumber(10, minTempMilli, maxTempMilli, value))
        return false;
    milli = static_cast<int>(value);
    return true;
}

// The eight fields of a line of /proc/stat after its name: their sum and
// the figures of the fields asked for.  False where one is missing, out of
// range, or the sum goes beyond the range of a field.
struct StatFields {
    long long total = 0;
    long long busy = 0; // user, nice, system, irq, softirq
    long long steal = 0;
};
bool statFields(const char*& p, StatFields& f)
{
    long long value = 0;
    for (int field = 0; field < 8; ++field) {
        if (!nextNumber(p, 10, 0, maxCount, value) || value > maxCount - f.total)
            return false;
        f.total += value;
        if (field != 3 && field != 4 && field != 7)
            f.busy += value;
    }
    f.steal = value;
    return true;
}

// The lines "cpuN ..." that follow the first, up to the first line of
// another name; a line that the end of the text cuts is not read.
void readProcessorLines(const char* p, ProcessorTimes& times)
{
    while ((p = std::strchr(p, '\n')) != nullptr && std::strncmp(++p, "cpu", 3) == 0) {
        const char* at = p + 3;
        long long cpu = 0;
        StatFields f;
        if (!nextNumber(at, 10, 0, maxCount, cpu) || cpu >= maxCpus || !statFields(at, f) ||
            std::strchr(at, '\n') == nullptr)
            continue;
        times.read[cpu] = true;
        times.busy[cpu] = f.busy;
        times.total[cpu] = f.total;
    }
}

// The first line of /proc/stat, "cpu  user nice system idle iowait irq
// softirq steal ...", in ticks summed over every processor, and where
// `times` is given the lines of each processor.  A total beyond the range of
// a field is no reading.
void readStat(const char* root, Snapshot& s, ProcessorTimes* times)
{
    s.statValid = false;
    if (times != nullptr)
        *times = ProcessorTimes{};
    char* into = times != nullptr ? statText : text;
    const std::size_t size = times != nullptr ? sizeof statText : sizeof text;
    if (!makePath(statFile, root) || files::readInto(into, size) <= 0 ||
        std::strncmp(into, "cpu ", 4) != 0 || std::strchr(into, '\n') == nullptr)
        return;
    const char* p = into + 4;
    StatFields all;
    if (!statFields(p, all))
        return;
    s.stealTicks = all.steal;
    s.totalTicks = all.total;
    s.statValid = all.total > 0;
    if (times != nullptr) {
        readProcessorLines(p, *times);
        times->valid = true;
    }
}

void readUsage(Snapshot& s)
{
    rusage u{};
    s.usageValid = getrusage(RUSAGE_SELF, &u) == 0;
    s.involuntary = u.ru_nivcsw;
    s.cpuMicros = (static_cast<long long>(u.ru_utime.tv_sec) + u.ru_stime.tv_sec) * 1'000'000 +
                  u.ru_utime.tv_usec + u.ru_stime.tv_usec;
}

} // namespace

void readZones(const char* root, Zones& zones)
{
    bool anyMovesTheClock = false;
    bool there[maxZones];
    for (int z = 0; z < maxZones; ++z) {
        int milli = 0;
        there[z] = readTemp(root, z, milli);
        zones.type[z][0] = '\0';
        zones.limitMilli[z] = 0;
        zones.watched[z] = false;
        if (!there[z])
            continue;
        if (!makePath(zoneFile, root, z, "type") || !readWord(zones.type[z]))
            zones.type[z][0] = '\0';
        zones.limitMilli[z] = passiveTrip(root, z);
        zones.watched[z] = zones.limitMilli[z] > 0 || namesTheProcessor(zones.type[z]);
        anyMovesTheClock = anyMovesTheClock || zones.watched[z];
    }
    for (int z = 0; z < maxZones; ++z)
        zones.watched[z] = there[z] && (zones.watched[z] || !anyMovesTheClock);
}

void takeSnapshot(const char* root, const Zones& zones, Snapshot& s, unsigned parts,
                  ProcessorTimes* processors)
{
    s.timed = readClock(CLOCK_MONOTONIC, &s.at) == 0;
    s.cpu = sched_getcpu();
    if ((parts & clockPart) != 0)
        readClockState(root, s.cpu, s.clock);
    else
        s.clock = ClockReading{};
    for (int z = 0; z < maxZones; ++z)
        s.tempValid[z] =
            (parts & heatPart) != 0 && zones.watched[z] && readTemp(root, z, s.tempMilli[z]);
    long long throttled = 0;
    s.throttledValid = (parts & firmwarePart) != 0 && makePath(throttledFile, root) &&
                       readNumber(16, 0, 0xffffffffLL, throttled);
    s.throttled = static_cast<unsigned long>(throttled);
    s.statValid = false;
    s.usageValid = false;
    if ((parts & countersPart) != 0) {
        readStat(root, s, processors);
        readUsage(s);
    }
}

void measureClock(const char* root, bool native, MeasuredClock& m)
{
    m = MeasuredClock{};
    char dir[sizeof path];
    m.cpu = sched_getcpu();
    if (!native || measureChain == nullptr || m.cpu < 0 || !makePath(cpufreqDir, root, m.cpu))
        return;
    std::memcpy(dir, path, sizeof dir);
    const long before = readKHz(dir, "scaling_cur_freq");
    if (before == 0)
        return;
    m.measuredKHz = measureChain();
    if (m.measuredKHz <= 0)
        return;
    m.curKHz = readKHz(dir, "scaling_cur_freq");
    m.topKHz = readKHz(dir, "cpuinfo_max_freq");
    m.valid = m.curKHz == before && m.topKHz > 0 && sched_getcpu() == m.cpu;
}

} // namespace support
