// The kinds of core, from /proc/cpuinfo and the processors' sysfs files.
#include "support/cores.hpp"

#include "support/armcores.hpp"
#include "support/logformat.hpp"
#include "support/smallfiles.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace support {

namespace {

using files::makePath;

// /proc/cpuinfo, whole where it fits (cpuinfoSize).
char cpuinfoText[cpuinfoSize];
// Each processor's figure of the source being tried, and its scratch.
long long keys[maxCpus];
bool keyKnown[maxCpus];
long long sorted[maxCpus];
long long lows[maxCpus];

constexpr char onlineFile[] = "%s/sys/devices/system/cpu/online";
constexpr char capacityFile[] = "%s/sys/devices/system/cpu/cpu%d/cpu_capacity";
constexpr char topFile[] = "%s/sys/devices/system/cpu/cpu%d/cpufreq/cpuinfo_max_freq";
constexpr char intelFile[] = "%s/sys/devices/%s/cpus";

// A processor's number in a list, at p; p moves past it.
bool listNumber(const char*& p, long long& out)
{
    const char* start = p;
    out = 0;
    for (; *p >= '0' && *p <= '9' && p - start < 8; ++p)
        out = out * 10 + (*p - '0');
    return p > start && !(*p >= '0' && *p <= '9');
}

// The processors of a list as the kernel writes it ("0-3,5,7-8"), read from
// the file at the path, marked in `in`.  False where it is garbled.
bool readList(bool (&in)[maxCpus])
{
    if (!files::readText(true))
        return false;
    const char* p = files::text;
    for (;;) {
        long long first = 0, last = 0;
        if (!listNumber(p, first))
            return false;
        last = first;
        if (*p == '-' && (!listNumber(++p, last) || last < first))
            return false;
        for (long long cpu = first; cpu <= last && cpu < maxCpus; ++cpu)
            in[cpu] = true;
        if (*p != ',')
            break;
        ++p;
    }
    return files::atEnd(p);
}

// --- the sources, in their order ------------------------------------------------

// A line "key<blanks>: value" of cpuinfo at p; value points after the blanks.
bool cpuinfoField(const char* line, const char* key, const char*& value)
{
    const std::size_t length = std::strlen(key);
    if (std::strncmp(line, key, length) != 0)
        return false;
    const char* p = line + length;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p != ':')
        return false;
    value = p + 1;
    return true;
}

// A number of the field ("0x41", "0xc07", "3"), to the end of its line.
bool fieldNumber(const char* value, long long& out)
{
    while (*value == ' ' || *value == '\t')
        ++value;
    const bool hex = value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
    if (hex)
        value += 2;
    return files::nextNumber(value, hex ? 16 : 10, 0, 0xffff, out);
}

// Each processor's implementer and part, by the "processor" line that heads
// its section.
bool partKeys(const char*, const Cores&)
{
    long long implementer[maxCpus] = {}, part[maxCpus] = {};
    bool hasImplementer[maxCpus] = {}, hasPart[maxCpus] = {};
    int cpu = -1;
    for (const char* line = cpuinfoText; *line != '\0';) {
        const char* value = nullptr;
        long long n = 0;
        if (cpuinfoField(line, "processor", value))
            cpu = fieldNumber(value, n) && n < maxCpus ? static_cast<int>(n) : -1;
        else if (cpu >= 0 && cpuinfoField(line, "CPU implementer", value))
            hasImplementer[cpu] = fieldNumber(value, implementer[cpu]);
        else if (cpu >= 0 && cpuinfoField(line, "CPU part", value))
            hasPart[cpu] = fieldNumber(value, part[cpu]);
        const char* end = std::strchr(line, '\n');
        line = end != nullptr ? end + 1 : line + std::strlen(line);
    }
    for (int c = 0; c < maxCpus; ++c) {
        keyKnown[c] = hasImplementer[c] && hasPart[c];
        keys[c] = keyKnown[c] ? implementer[c] << 16 | part[c] : 0;
    }
    return true;
}

void partName(long long key, char (&out)[kindNameSize])
{
    const auto implementer = static_cast<unsigned>(key >> 16);
    const auto part = static_cast<unsigned>(key & 0xffff);
    if (!armCoreName(implementer, part, out, sizeof out))
        std::snprintf(out, sizeof out, logformat::kindPartFormat, implementer, part);
}

bool intelKeys(const char* root, const Cores&)
{
    constexpr const char* folders[] = {"cpu_core", "cpu_atom"};
    for (int kind = 0; kind < 2; ++kind) {
        bool in[maxCpus] = {};
        if (!makePath(intelFile, root, folders[kind]) || !readList(in))
            return false;
        for (int c = 0; c < maxCpus; ++c)
            if (in[c]) {
                keys[c] = kind;
                keyKnown[c] = true;
            }
    }
    return true;
}

void intelName(long long key, char (&out)[kindNameSize])
{
    std::snprintf(out, sizeof out, "%s", key == 0 ? logformat::kindIntelCore : logformat::kindIntelAtom);
}

// One number of each online processor's file.
bool eachProcessor(const char* root, const Cores& cores, const char* format, long long lo,
                   long long hi)
{
    for (int c = 0; c < maxCpus; ++c)
        keyKnown[c] = cores.online[c] && makePath(format, root, c) &&
                      files::readNumber(10, lo, hi, keys[c]);
    return true;
}

bool capacityKeys(const char* root, const Cores& cores)
{
    return eachProcessor(root, cores, capacityFile, 1, 1 << 20);
}

void capacityName(long long key, char (&out)[kindNameSize])
{
    std::snprintf(out, sizeof out, logformat::kindCapacityFormat, static_cast<long>(key));
}

bool topKeys(const char* root, const Cores& cores)
{
    return eachProcessor(root, cores, topFile, 1'000, 100'000'000);
}

void topName(long long key, char (&out)[kindNameSize])
{
    std::snprintf(out, sizeof out, logformat::kindTopFormat, static_cast<long>((key + 500) / 1000));
}

struct Source {
    bool (*keys)(const char* root, const Cores& cores); // fills keys and keyKnown
    bool clustered; // one kind of the values within kindSpread of its smallest
    void (*name)(long long key, char (&out)[kindNameSize]);
};
constexpr Source sources[] = {
    {partKeys, false, partName},
    {intelKeys, false, intelName},
    {capacityKeys, true, capacityName},
    {topKeys, true, topName},
};

// Groups the online processors by their keys into kinds, numbered in the
// order of their first processors; false where some processor has none, or
// the kinds are fewer than two or more than maxKinds.
bool group(const Source& source, Cores& c)
{
    int n = 0;
    for (int cpu = 0; cpu < maxCpus; ++cpu) {
        if (c.online[cpu] && !keyKnown[cpu])
            return false;
        if (c.online[cpu])
            sorted[n++] = keys[cpu];
    }
    std::sort(sorted, sorted + n);
    int clusters = 0;
    for (int i = 0; i < n; ++i) {
        const double low = clusters > 0 ? static_cast<double>(lows[clusters - 1]) : 0;
        if (clusters == 0 || (source.clustered
                                  ? static_cast<double>(sorted[i]) > low * (1 + kindSpread)
                                  : sorted[i] != lows[clusters - 1]))
            lows[clusters++] = sorted[i];
    }
    if (clusters < 2 || clusters > maxKinds)
        return false;
    int kindOfCluster[maxKinds];
    long long highest[maxKinds] = {};
    std::fill(std::begin(kindOfCluster), std::end(kindOfCluster), -1);
    for (int cpu = 0; cpu < maxCpus; ++cpu) {
        if (!c.online[cpu])
            continue;
        const auto cluster =
            static_cast<int>(std::upper_bound(lows, lows + clusters, keys[cpu]) - lows) - 1;
        if (kindOfCluster[cluster] < 0)
            kindOfCluster[cluster] = c.kinds++;
        const int kind = kindOfCluster[cluster];
        c.kindOf[cpu] = static_cast<signed char>(kind);
        ++c.members[kind];
        highest[kind] = std::max(highest[kind], keys[cpu]);
    }
    for (int kind = 0; kind < c.kinds; ++kind)
        source.name(highest[kind], c.name[kind]);
    return true;
}

// Whether the text read so far names the processors' parts.
bool namesParts(const char* text, long got)
{
    constexpr char key[] = "\nCPU part";
    const long length = static_cast<long>(sizeof key) - 1;
    for (long i = 0; i + length <= got; ++i)
        if (std::memcmp(text + i, key, static_cast<std::size_t>(length)) == 0)
            return true;
    return false;
}

} // namespace

bool describesThisArchitecture(const char* cpuinfo)
{
#if defined(__x86_64__)
    constexpr char key[] = "vendor_id";
#elif defined(__arm__) || defined(__aarch64__)
    constexpr char key[] = "CPU implementer";
#else
    return false;
#endif
#if defined(__x86_64__) || defined(__arm__) || defined(__aarch64__)
    for (const char* line = cpuinfo; line != nullptr && *line != '\0';) {
        const char* value = nullptr;
        if (cpuinfoField(line, key, value))
            return true;
        line = std::strchr(line, '\n');
        line = line != nullptr ? line + 1 : nullptr;
    }
    return false;
#endif
}

void readCores(const char* root, Cores& c)
{
    c = Cores{};
    std::fill(std::begin(c.kindOf), std::end(c.kindOf), static_cast<signed char>(-1));
    // An x86 kernel names no parts, and formats each processor's section
    // at some cost (its clock, 16 us a processor in a VM): past the first
    // read (a section or more), the text is read only where it names parts.
    const long got = makePath("%s/proc/cpuinfo", root)
                         ? files::readInto(cpuinfoText, sizeof cpuinfoText, namesParts)
                         : -1;
    if (got <= 0)
        cpuinfoText[0] = '\0';
    // Only whole lines count: a text cut at the buffer ends at its last newline.
    if (char* last = std::strrchr(cpuinfoText, '\n'); last != nullptr)
        last[1] = '\0';
    c.native = describesThisArchitecture(cpuinfoText);
    if (!makePath(onlineFile, root) || !readList(c.online))
        return;
    c.processors = static_cast<int>(std::count(std::begin(c.online), std::end(c.online), true));
    for (const Source& source : sources) {
        std::fill(std::begin(keyKnown), std::end(keyKnown), false);
        c.kinds = 0;
        std::fill(std::begin(c.members), std::end(c.members), 0);
        if (source.keys(root, c) && group(source, c))
            return;
        std::fill(std::begin(c.kindOf), std::end(c.kindOf), static_cast<signed char>(-1));
        c.kinds = 0;
    }
    // No source tells kinds apart: one kind, where the processors are known.
    c.kinds = 1;
}

} // namespace support
