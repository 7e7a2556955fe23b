// The lines of a soak read back.
#include "fftlog/read/soaklines.hpp"

#include "fftlog/read/date.hpp"
#include "fftlog/text/textutil.hpp"
#include "support/soakformat.hpp"

#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>

namespace fftlog::reading {

namespace {

using namespace soakformat;

std::string_view withoutNewline(std::string_view format)
{
    if (!format.empty() && format.back() == '\n')
        format.remove_suffix(1);
    return format;
}

bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); }

// Whether `s` is a whole number as %d or %llu prints it: no leading zero, a
// minus only where signed, at most 18 digits.
bool canonicalWhole(std::string_view s, bool isSigned)
{
    if (isSigned && !s.empty() && s.front() == '-')
        s.remove_prefix(1);
    if (s.empty() || s.size() > 18 || (s.size() > 1 && s.front() == '0'))
        return false;
    for (const char c : s)
        if (!isDigit(c))
            return false;
    return true;
}

// As %.Nf prints it: digits, then a point and N decimals where N > 0.
bool canonicalFixed(std::string_view s, int decimals)
{
    if (!s.empty() && s.front() == '-')
        s.remove_prefix(1);
    const std::size_t point =
        decimals > 0 ? s.size() - static_cast<std::size_t>(decimals) - 1 : s.size();
    if (decimals > 0 && (s.size() < static_cast<std::size_t>(decimals) + 2 || s[point] != '.'))
        return false;
    for (std::size_t i = point + 1; decimals > 0 && i < s.size(); ++i)
        if (!isDigit(s[i]))
            return false;
    return canonicalWhole(s.substr(0, point), false);
}

bool canonicalHex(std::string_view s)
{
    if (s.empty() || s.size() > 16 || (s.size() > 1 && s.front() == '0'))
        return false;
    for (const char c : s)
        if (!isHex(c))
            return false;
    return true;
}

// A conversion at the start of `format` (after its '%'): its length, and
// whether a text is one it prints.
struct Conversion {
    std::size_t length = 0;
    char kind = 0; // 'd' signed, 'u' unsigned, 'x' hex, 'f' fixed, 's' text
    int decimals = 0;
};

Conversion conversionOf(std::string_view format)
{
    for (const auto& [text, kind, decimals] : {std::tuple<std::string_view, char, int>{"d", 'd', 0},
                                               {"ld", 'd', 0},
                                               {"lld", 'd', 0},
                                               {"llu", 'u', 0},
                                               {"lx", 'x', 0},
                                               {".0f", 'f', 0},
                                               {".1f", 'f', 1},
                                               {"s", 's', 0}})
        if (format.substr(0, text.size()) == text)
            return {text.size(), kind, decimals};
    return {};
}

bool printsAs(const Conversion& c, std::string_view s)
{
    switch (c.kind) {
    case 'd':
        return canonicalWhole(s, true);
    case 'u':
        return canonicalWhole(s, false);
    case 'x':
        return canonicalHex(s);
    case 'f':
        return canonicalFixed(s, c.decimals);
    default:
        return !s.empty();
    }
}

// The longest start of `line` that a numeric conversion could print: a
// minus first where signed, then its digits (and a point and decimals).
std::size_t numberLength(std::string_view line, const Conversion& c)
{
    std::size_t n = 0;
    if ((c.kind == 'd' || c.kind == 'f') && n < line.size() && line[n] == '-')
        ++n;
    while (n < line.size() && (c.kind == 'x' ? isHex(line[n]) : isDigit(line[n])))
        ++n;
    if (c.kind == 'f' && c.decimals > 0 && n < line.size() && line[n] == '.')
        for (++n; n < line.size() && isDigit(line[n]);)
            ++n;
    return n;
}

// The text that the format gives literally before its next conversion
// ("%%" as one '%').
std::string literalOf(std::string_view format)
{
    std::string text;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && format.substr(i, 2) != "%%")
            break;
        text += format[i];
        i += format[i] == '%';
    }
    return text;
}

// Each field is taken whole: a number as far as its digits go, a text up to
// the first place where the literal text after it follows (no field of
// soakbench's lines holds the text that follows it).
bool scanFrom(std::string_view line, std::string_view format, std::vector<std::string_view>& fields)
{
    while (!format.empty()) {
        if (format.front() != '%' || format.substr(0, 2) == "%%") {
            if (line.empty() || line.front() != format.front())
                return false;
            line.remove_prefix(1);
            format.remove_prefix(format.front() == '%' ? 2 : 1);
            continue;
        }
        const Conversion c = conversionOf(format.substr(1));
        if (c.length == 0)
            return false;
        format.remove_prefix(1 + c.length);
        std::size_t end = 0;
        if (c.kind != 's') {
            end = numberLength(line, c);
        } else if (format.empty()) {
            end = line.size();
        } else {
            const std::string next = literalOf(format);
            end = next.empty() || line.size() < 2 ? std::string_view::npos : line.find(next, 1);
        }
        if (end == std::string_view::npos || !printsAs(c, line.substr(0, end)))
            return false;
        fields.push_back(line.substr(0, end));
        line.remove_prefix(end);
    }
    return line.empty();
}

long long whole(std::string_view s) { return std::strtoll(std::string(s).c_str(), nullptr, 10); }
double real(std::string_view s) { return std::strtod(std::string(s).c_str(), nullptr); }
int small(std::string_view s) { return static_cast<int>(whole(s)); }

// "0-3,6": processors in ascending order, as soakbench lists them.
bool readCpus(std::string_view list, std::vector<int>& cpus)
{
    cpus.clear();
    std::string again;
    for (std::size_t at = 0; at <= list.size();) {
        std::size_t comma = list.find(',', at);
        if (comma == std::string_view::npos)
            comma = list.size();
        const std::string_view range = list.substr(at, comma - at);
        const std::size_t dash = range.find('-');
        const std::string_view lo = range.substr(0, dash);
        const std::string_view hi = dash == std::string_view::npos ? lo : range.substr(dash + 1);
        if (!canonicalWhole(lo, false) || !canonicalWhole(hi, false) || lo.size() > 6 ||
            hi.size() > 6 || small(hi) <= small(lo) - (dash == std::string_view::npos))
            return false;
        if (!cpus.empty() && small(lo) <= cpus.back())
            return false;
        for (int c = small(lo); c <= small(hi) && cpus.size() < 4096; ++c)
            cpus.push_back(c);
        at = comma + 1;
    }
    // As soakbench prints the list: ranges where processors follow on.
    for (std::size_t i = 0; i < cpus.size();) {
        std::size_t j = i;
        while (j + 1 < cpus.size() && cpus[j + 1] == cpus[j] + 1)
            ++j;
        // Piece by piece: g++ 12 warns falsely (-Wrestrict) for a chain of
        // + on a temporary string.
        if (i > 0)
            again += ',';
        again += std::to_string(cpus[i]);
        if (j > i) {
            again += '-';
            again += std::to_string(cpus[j]);
        }
        i = j + 1;
    }
    return again == list;
}

// "4K SP, 1024K DP"
bool readTasks(std::string_view list, std::vector<SoakTask>& tasks)
{
    tasks.clear();
    for (std::size_t at = 0; at <= list.size();) {
        std::size_t comma = list.find(", ", at);
        if (comma == std::string_view::npos)
            comma = list.size();
        std::vector<std::string_view> f;
        if (!scanFormat(list.substr(at, comma - at), "%dK %s", f) || (f[1] != "SP" && f[1] != "DP"))
            return false;
        const int k = small(f[0]);
        if (k < 1 || k > 1024 || (k & (k - 1)) != 0)
            return false;
        tasks.push_back({k, f[1] == "SP" ? 0 : 1});
        at = comma + 2;
    }
    return !tasks.empty();
}

bool isPrefix(std::string_view line, const char* prefix)
{
    return line.substr(0, std::strlen(prefix)) == prefix;
}

int widthOf(std::size_t column, const Soak& soak)
{
    static constexpr int fixed[] = {secondWidth, phaseWidth, sizeWidth, precisionWidth,
                                    mflopsWidth};
    if (column < 5)
        return fixed[column];
    const std::size_t k = column - 5;
    if (k < soak.kinds.size())
        return soak.kinds[k] == SoakColumn::cpu      ? doneWidth
               : soak.kinds[k] == SoakColumn::policy ? clockWidth
                                                     : tempWidth;
    return k == soak.kinds.size() ? flagsWidth : wrongWidth;
}

// The words of a line of the series, where each is right-aligned in its
// column's width as soakbench sets it (" %*s").
bool columnWords(std::string_view line, const Soak& soak, std::size_t count,
                 std::vector<std::string_view>& words)
{
    words.clear();
    std::size_t at = 0;
    for (std::size_t c = 0; c < count; ++c) {
        const int width = widthOf(c, soak);
        if (at >= line.size() || line[at] != ' ')
            return false;
        ++at;
        std::size_t start = at;
        while (start < line.size() && line[start] == ' ' &&
               static_cast<int>(start - at) < width - 2)
            ++start;
        std::size_t end = start;
        while (end < line.size() && line[end] != ' ')
            ++end;
        if (end == start || (static_cast<int>(end - at) < width - 1))
            return false;
        if (start > at && static_cast<int>(end - at) != width - 1)
            return false;
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return at == line.size();
}

bool reading(std::string_view word, const Conversion& c, long long& value, bool tenths = false)
{
    if (word == none) {
        value = noReading;
        return true;
    }
    if (!printsAs(c, word))
        return false;
    value = tenths ? static_cast<long long>(real(word) * 10 + (word.front() == '-' ? -0.5 : 0.5))
                   : whole(word);
    return true;
}

} // namespace

bool scanFormat(std::string_view line, std::string_view format,
                std::vector<std::string_view>& fields)
{
    fields.clear();
    return scanFrom(line, withoutNewline(format), fields);
}

bool parseSettings(std::string_view line, Soak& soak)
{
    std::vector<std::string_view> f;
    if (!scanFormat(line, settingsFormat, f) || !readCpus(f[3], soak.cpus) ||
        !readTasks(f[4], soak.tasks))
        return false;
    soak.loadSeconds = small(f[0]);
    soak.idleSeconds = small(f[1]);
    soak.coolSeconds = small(f[2]);
    soak.processors = std::string(f[3]);
    return f[0].size() < 8 && f[1].size() < 8 && f[2].size() < 8 && soak.loadSeconds > 0 &&
           soak.idleSeconds >= 0 && soak.coolSeconds >= 0;
}

bool parseZone(std::string_view line, SoakZone& zone)
{
    std::vector<std::string_view> f;
    if (!scanFormat(line, zoneFormat, f) || f[0].size() > 6 || f[0].front() == '-')
        return false;
    zone.number = small(f[0]);
    zone.type = std::string(f[1]);
    zone.hasTrip = f[2] != noTrip;
    std::vector<std::string_view> trip;
    if (zone.hasTrip && !scanFormat(f[2], "%.1f \u00b0C", trip))
        return false;
    zone.tripTenths = zone.hasTrip ? static_cast<long long>(real(trip[0]) * 10 + 0.5) : 0;
    return !zone.hasTrip || trip[0].size() < 10;
}

bool parsePolicy(std::string_view line, SoakPolicy& policy)
{
    std::vector<std::string_view> f;
    if (!scanFormat(line, policyFormat, f) || f[0].size() > 6 || f[0].front() == '-' ||
        f[2].size() > 12)
        return false;
    policy.number = small(f[0]);
    policy.processors = std::string(f[1]);
    policy.topMHz = whole(f[2]);
    policy.governor = std::string(f[4]);
    std::vector<std::string_view> limit;
    if (f[3] == unknown)
        policy.limitMHz = 0;
    else if (scanFormat(f[3], "%ld MHz", limit) && limit[0].size() <= 12)
        policy.limitMHz = whole(limit[0]);
    else
        return false;
    return true;
}

bool parseHeading(std::string_view line, Soak& soak)
{
    soak.columns.clear();
    soak.kinds.clear();
    for (const int c : soak.cpus) {
        soak.columns.push_back(formatted(cpuColumn, c));
        soak.kinds.push_back(SoakColumn::cpu);
    }
    for (const SoakPolicy& p : soak.policies) {
        soak.columns.push_back(formatted(policyColumn, p.number));
        soak.kinds.push_back(SoakColumn::policy);
    }
    for (const SoakZone& z : soak.zones) {
        soak.columns.push_back(formatted(zoneColumn, z.number));
        soak.kinds.push_back(SoakColumn::zone);
    }
    std::vector<std::string_view> words;
    const std::size_t count = 5 + soak.columns.size() + 2;
    bool sound = columnWords(line, soak, count, words);
    for (std::size_t c = 0; sound && c < count; ++c) {
        const std::size_t k = c - 5;
        const std::string_view want = c < 5 ? fixedColumns[c]
                                      : k < soak.columns.size()
                                          ? std::string_view(soak.columns[k])
                                          : lastColumns[k - soak.columns.size()];
        sound = words[c] == want;
    }
    if (!sound) {
        soak.columns.clear();
        soak.kinds.clear();
    }
    return sound;
}

bool parseRow(std::string_view line, const Soak& soak, SoakRow& row, std::vector<long long>& cells)
{
    std::vector<std::string_view> w;
    const std::size_t count = 5 + soak.columns.size() + 2;
    if (soak.columns.empty() && soak.cpus.size() > 0)
        return false;
    if (!columnWords(line, soak, count, w) || !canonicalWhole(w[0], true) || w[0].size() > 8)
        return false;
    row.second = small(w[0]);
    row.phase = -1;
    for (int p = 0; p < 3; ++p)
        if (w[1] == phaseNames[p])
            row.phase = p;
    const bool load = row.phase == 1;
    std::vector<std::string_view> size;
    if (row.phase < 0 || (load != (w[2] != none)) || (load != (w[3] != none)))
        return false;
    if (load) {
        if (!scanFormat(w[2], "%dK", size) || size[0].size() > 5 || (w[3] != "SP" && w[3] != "DP"))
            return false;
        row.sizeK = small(size[0]);
        row.precision = w[3] == "SP" ? 0 : 1;
    }
    if (!printsAs({3, 'f', 1}, w[4]) || w[4].front() == '-' || w[4].size() > 20)
        return false;
    row.mflops = real(w[4]);
    const std::size_t first = cells.size();
    for (std::size_t k = 0; k < soak.columns.size(); ++k) {
        long long value = 0;
        const SoakColumn kind = soak.kinds[k];
        const bool ok = kind == SoakColumn::zone ? reading(w[5 + k], {3, 'f', 1}, value, true)
                        : kind == SoakColumn::policy
                            ? reading(w[5 + k], {1, 'd', 0}, value) && value != 0 && value > -1
                            : printsAs({3, 'u', 0}, w[5 + k]) && (value = whole(w[5 + k]), true);
        if (!ok || w[5 + k].size() > 16) {
            cells.resize(first);
            return false;
        }
        cells.push_back(value);
    }
    const std::string_view flags = w[count - 2];
    const std::string_view wrong = w[count - 1];
    if ((flags != none && !canonicalHex(flags)) || !canonicalWhole(wrong, false)) {
        cells.resize(first);
        return false;
    }
    row.flags = flags == none ? noReading : std::strtoll(std::string(flags).c_str(), nullptr, 16);
    row.wrong = std::strtoull(std::string(wrong).c_str(), nullptr, 10);
    return true;
}

int summaryRank(std::string_view line)
{
    const char* prefixes[] = {verdictPrefix, stoppedPrefix, sustainedPrefix, throttlePrefix,
                              tripPrefix,    hottestPrefix, clockPrefix,     otherWorkPrefix};
    for (int k = 0; k < 8; ++k)
        if (isPrefix(line, prefixes[k]))
            return k + 1;
    return isPrefix(line, " End at ") ? endRank : 0;
}

namespace {

bool is(std::string_view line, const char* text) { return line == withoutNewline(text); }

bool verdictLine(std::string_view line, SoakSummary& s)
{
    std::vector<std::string_view> f;
    if (scanFormat(line, stableFormat, f)) {
        s.checked = std::strtoull(std::string(f[0]).c_str(), nullptr, 10);
        s.wrong = 0;
        return true;
    }
    if (!scanFormat(line, wrongFormat, f) || (f[5] != "SP" && f[5] != "DP") || f[2].size() > 8 ||
        f[3].size() > 6 || f[4].size() > 5)
        return false;
    s.wrong = std::strtoull(std::string(f[0]).c_str(), nullptr, 10);
    s.checked = std::strtoull(std::string(f[1]).c_str(), nullptr, 10);
    s.wrongSecond = small(f[2]);
    s.wrongCpu = small(f[3]);
    s.wrongSizeK = small(f[4]);
    s.wrongPrecision = f[5] == "SP" ? 0 : 1;
    s.wrongCelsius = std::string(f[6]);
    s.wrongMHz = std::string(f[7]);
    return s.wrong > 0;
}

bool throttleLine(std::string_view line, SoakSummary& s)
{
    std::vector<std::string_view> f;
    if (is(line, throttleNone)) {
        s.throttleSecond = -1;
        return true;
    }
    if (scanFormat(line, throttleClockFormat, f)) {
        s.throttleMHz = whole(f[1]);
        s.throttleFromMHz = whole(f[2]);
    } else if (scanFormat(line, throttleFirmwareFormat, f)) {
        s.throttleFirmware = std::string(f[1]);
    } else {
        return false;
    }
    s.throttleSecond = small(f[0]);
    return f[0].size() < 9;
}

bool otherLine(std::string_view line, SoakSummary& s)
{
    std::vector<std::string_view> f;
    s.otherValid = !is(line, otherWorkNone);
    if (!s.otherValid)
        return true;
    if (!scanFormat(line, otherWorkFormat, f) || (f[2] != none && !canonicalFixed(f[2], 1)))
        return false;
    s.offShare = real(f[0]);
    s.involuntary = whole(f[1]);
    s.stolen = std::string(f[2]);
    return true;
}

} // namespace

namespace {

bool readSummary(std::string_view line, int rank, SoakSummary& s)
{
    std::vector<std::string_view> f;
    switch (rank) {
    case 1:
        return s.verdict = verdictLine(line, s);
    case 2:
        if (!scanFormat(line, stoppedFormat, f) || f[1].size() > 8 || f[2].size() > 8 ||
            f[3].size() > 8)
            return false;
        s.stoppedBy = std::string(f[0]);
        s.stoppedAt = small(f[1]);
        s.stoppedLoadRun = small(f[2]);
        s.stoppedLoadOf = small(f[3]);
        return s.stopped = true;
    case 3:
        s.sustainedValid = scanFormat(line, sustainedFormat, f);
        if (s.sustainedValid)
            s.sustained = real(f[0]);
        return s.sustainedValid || is(line, sustainedNone);
    case 4:
        return throttleLine(line, s);
    case 5:
        if (is(line, tripNone)) {
            s.tripSecond = -1;
            return true;
        }
        if (!scanFormat(line, tripFormat, f) || f[0].size() > 8 || f[2].size() > 6)
            return false;
        s.tripSecond = small(f[0]);
        s.tripCelsius = real(f[1]);
        s.tripZone = small(f[2]);
        s.tripLimit = real(f[3]);
        return true;
    case 6:
        s.hottestValid = scanFormat(line, hottestFormat, f) && f[1].size() <= 6 && f[2].size() <= 8;
        if (s.hottestValid) {
            s.hottestCelsius = real(f[0]);
            s.hottestZone = small(f[1]);
            s.hottestSecond = small(f[2]);
        }
        return s.hottestValid || is(line, hottestNone);
    case 7:
        s.clockValid = scanFormat(line, clockFormat, f) && f[0].size() <= 12 && f[1].size() <= 12 &&
                       f[2].size() <= 12;
        if (s.clockValid) {
            s.clockMin = whole(f[0]);
            s.clockMax = whole(f[1]);
            s.clockTop = whole(f[2]);
            s.topShare = real(f[3]);
        }
        return s.clockValid || is(line, clockNone);
    case 8:
        return otherLine(line, s);
    default:
        return false;
    }
}

} // namespace

bool parseSummary(std::string_view line, int rank, SoakSummary& s)
{
    if (!readSummary(line, rank, s))
        return false;
    bool* const read[] = {&s.verdict,  &s.stopped,     &s.sustainedLine, &s.throttleLine,
                          &s.tripLine, &s.hottestLine, &s.clockLine,     &s.otherLine};
    *read[rank - 1] = true;
    return true;
}

std::string_view endDate(std::string_view line)
{
    const std::string_view prefix = withoutNewline(endFormat).substr(0, 8); // " End at "
    if (line.substr(0, prefix.size()) != prefix)
        return {};
    const std::string_view date = line.substr(prefix.size());
    return validDate(date) ? date : std::string_view();
}

} // namespace fftlog::reading
