// Reading the machine's conditions from its small files.  Every file is
// opened without blocking, read only when it is a regular file, and read
// into a fixed buffer; a file that fills its buffer is taken to be damaged.
#include "support/conditions.hpp"
#include "support/support.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace support {

namespace {

// One path at a time: the root, then the file's own path.
char path[maxRootSize + 128];
// The text of the file read last.  time_in_state of a processor with many
// clocks is the longest expected (a few hundred bytes); /proc/stat is read
// only as far as its first line.
char text[2048];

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
constexpr long long maxCount = 1LL << 62;

// Formats the path; false when it does not fit (a root too long).
template <class... Values> bool makePath(const char* format, Values... values)
{
    const int n = std::snprintf(path, sizeof path, format, values...);
    return n > 0 && static_cast<std::size_t>(n) < sizeof path;
}

long readUpTo(int fd, char* into, long room)
{
    long got = 0;
    while (got < room) {
        const ssize_t n = read(fd, into + got, static_cast<std::size_t>(room - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

// Reads the regular file at `path` into `text`, zero-terminated.  Whole: the
// file must end before the buffer does.  Returns false where nothing usable
// was read; a NUL in what was read garbles it ("600000\0garbage"), as the
// kernel writes none.
bool readText(bool whole)
{
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st {};
    long got = -1;
    const long room = static_cast<long>(sizeof text) - 1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        got = readUpTo(fd, text, room);
    close(fd);
    if (got <= 0 || (whole && got == room) ||
        std::memchr(text, '\0', static_cast<std::size_t>(got)))
        return false;
    text[got] = '\0';
    return true;
}

int digitValue(char c, int base)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A number at p, after blanks, ending at a blank, a newline or the end of
// the text; p moves past it.  False where there is none or it lies outside
// lo ... hi.
bool nextNumber(const char*& p, int base, long long lo, long long hi, long long& out)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    const bool negative = base == 10 && *p == '-';
    if (negative)
        ++p;
    long long value = 0;
    const char* start = p;
    for (int d; (d = digitValue(*p, base)) >= 0; ++p) {
        if (value > (maxCount - d) / base)
            return false; // too long a number: never multiplied past the range
        value = value * base + d;
    }
    if (p == start || (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\0'))
        return false;
    value = negative ? -value : value;
    out = value;
    return value >= lo && value <= hi;
}

// Whether only blanks and at most one newline are left at p.
bool atEnd(const char* p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '\n')
        ++p;
    return *p == '\0';
}

// The file holds one number in lo ... hi and nothing else.
bool readNumber(int base, long long lo, long long hi, long long& out)
{
    if (!readText(true))
        return false;
    const char* p = text;
    return nextNumber(p, base, lo, hi, out) && atEnd(p);
}

// The file holds one word of printable characters that fits `out`.
bool readWord(char (&out)[nameSize])
{
    if (!readText(true))
        return false;
    std::size_t length = 0;
    while (text[length] > ' ' && text[length] < 127)
        ++length;
    if (length == 0 || length >= sizeof out || !atEnd(text + length))
        return false;
    std::memcpy(out, text, length);
    out[length] = '\0';
    return true;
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

// The first line of /proc/stat, "cpu  user nice system idle iowait irq
// softirq steal ...", in ticks summed over every processor.  A total beyond
// the range of a field is no reading.
void readStat(const char* root, Snapshot& s)
{
    s.statValid = false;
    if (!makePath(statFile, root) || !readText(false) || std::strncmp(text, "cpu ", 4) != 0 ||
        std::strchr(text, '\n') == nullptr)
        return;
    const char* p = text + 4;
    long long total = 0, value = 0;
    for (int field = 0; field < 8; ++field) {
        if (!nextNumber(p, 10, 0, maxCount, value) || value > maxCount - total)
            return;
        total += value;
    }
    s.stealTicks = value;
    s.totalTicks = total;
    s.statValid = total > 0;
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

void takeSnapshot(const char* root, const Zones& zones, Snapshot& s, unsigned parts)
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
        readStat(root, s);
        readUsage(s);
    }
}

} // namespace support
