// Log reader.  A run in the log looks like this (each \n one newline):
//
//   rule "\n"                        rule = " " + 51 '#' + "\n"
//   cpuinfo text (<= 1024 bytes, may end inside a line) " \n"
//   "\nFrom File /proc/version\n"
//   version text (<= 1024 bytes) " \n"
//   "\n" rule "\n"
//   "  " title date "\n"             title = " Velk FFT 32 Bit Benchmark Version 1.0 "
//   "\n"
//   report: 2 heading lines, 11 rows, blank, check heading, SP and DP check
//   lines, blank, "End at" line
//   "\n"
//
// The host texts are whatever the machine's /proc files held, so they may
// contain anything, even a rule or a header.  The reader therefore anchors
// each run on the one sequence that only the program writes in one piece,
// the second rule, the blank line and the title ("anchor" below), checks the
// report after it line by line, and then finds the host details in the
// bounded stretch of text before it, using the 1024-byte limit of each host
// text.
#include "fftlog/logparse.hpp"
#include "support/logformat.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace fftlog {

namespace {

using namespace std::string_literals;
// The run's texts, as the programs write them.
const std::string ruleBlank = logformat::rule + "\n"s; // rule and blank line
const std::string titlePrefix = "  "s + logformat::titlePrefix;
const std::string anchor = ruleBlank + titlePrefix;
constexpr std::string_view versionHeading = logformat::versionHeading;
constexpr std::string_view sizeHeading = logformat::sizeHeading;
constexpr std::string_view precisionHeading = logformat::precisionHeading;
constexpr std::string_view checkHeading = logformat::checkHeading;
constexpr std::string_view checkIndent = logformat::checkIndent;
constexpr std::string_view endPrefix = logformat::endPrefix;

constexpr std::size_t hostLimit = 1024;
constexpr std::size_t dateLength = 24;
// Longest stretch from the first rule of a run to its anchor: rule and blank,
// cpuinfo text and " \n", the version heading, version text, " \n" and "\n".
const std::size_t hostSpan =
    ruleBlank.size() + hostLimit + 2 + versionHeading.size() + hostLimit + 3;

// Line numbers of byte positions.
class LineIndex {
public:
    explicit LineIndex(std::string_view t)
    {
        starts_.push_back(0);
        for (std::size_t i = 0; i < t.size(); ++i)
            if (t[i] == '\n')
                starts_.push_back(i + 1);
    }
    std::size_t lineOf(std::size_t pos) const
    {
        return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), pos) -
                                        starts_.begin());
    }

private:
    std::vector<std::size_t> starts_;
};

struct Line {
    std::string_view text; // without its newline
    std::size_t next;      // position after the newline (or the end of the input)
    bool terminated;       // a newline ends it
};

Line lineAt(std::string_view t, std::size_t pos)
{
    if (pos >= t.size())
        return {{}, t.size(), false};
    const std::size_t end = t.find('\n', pos);
    if (end == std::string_view::npos)
        return {t.substr(pos), t.size(), false};
    return {t.substr(pos, end - pos), end + 1, true};
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int twoDigits(std::string_view s, std::size_t at)
{
    const char a = s[at] == ' ' ? '0' : s[at];
    return (a - '0') * 10 + (s[at + 1] - '0');
}

constexpr std::string_view weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::string_view months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int monthIndex(std::string_view m)
{
    for (int i = 0; i < 12; ++i)
        if (months[i] == m)
            return i;
    return -1;
}

// asctime text without its newline: "Mon Dec 21 08:50:14 2026".
bool validDate(std::string_view d)
{
    if (d.size() != dateLength)
        return false;
    if (d[3] != ' ' || d[7] != ' ' || d[10] != ' ' || d[13] != ':' || d[16] != ':' || d[19] != ' ')
        return false;
    if (std::find(std::begin(weekdays), std::end(weekdays), d.substr(0, 3)) == std::end(weekdays))
        return false;
    if (monthIndex(d.substr(4, 3)) < 0)
        return false;
    if (!(d[8] == ' ' || isDigit(d[8])) || !isDigit(d[9]))
        return false;
    for (std::size_t i : {11u, 12u, 14u, 15u, 17u, 18u, 20u, 21u, 22u, 23u})
        if (!isDigit(d[i]))
            return false;
    const int day = twoDigits(d, 8);
    return day >= 1 && day <= 31 && twoDigits(d, 11) <= 23 && twoDigits(d, 14) <= 59 &&
           twoDigits(d, 17) <= 60;
}

bool parseDouble(std::string_view s, double& value)
{
    if (s.empty())
        return false;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr == last;
}

// Row r of the report: "%5d" with the size in K, then six "%10.3f" times.
// The times are taken as "[-]digits.ddd" one after another, so that a time
// too wide for its field (which then runs into its neighbour) still reads;
// the row must then be exactly what the program prints for those values.
bool parseRow(std::string_view line, int row, std::array<double, 6>& ms)
{
    char expected[128];
    std::snprintf(expected, sizeof expected, "%5d", sizeK(row));
    const std::string_view head = expected;
    if (line.substr(0, head.size()) != head)
        return false;
    std::size_t p = head.size();
    for (double& v : ms) {
        while (p < line.size() && line[p] == ' ')
            ++p;
        const std::size_t start = p;
        if (p < line.size() && line[p] == '-')
            ++p;
        const std::size_t digits = p;
        while (p < line.size() && isDigit(line[p]))
            ++p;
        if (p == digits || p >= line.size() || line[p] != '.')
            return false;
        ++p;
        for (int i = 0; i < 3; ++i, ++p)
            if (p >= line.size() || !isDigit(line[p]))
                return false;
        if (!parseDouble(line.substr(start, p - start), v) || !std::isfinite(v))
            return false;
    }
    if (p != line.size())
        return false;
    std::snprintf(expected, sizeof expected, logformat::rowFormat, sizeK(row), ms[0], ms[1], ms[2],
                  ms[3], ms[4], ms[5]);
    return line == expected;
}

// A check line: seven blanks, then " SP %14e  %10e  %10e" (or DP).
bool parseCheck(std::string_view line, int precision, Check& check)
{
    if (line.substr(0, checkIndent.size()) != checkIndent)
        return false;
    const std::string_view body = line.substr(checkIndent.size());
    const std::string head = std::string(" ") + precisionName(precision) + " ";
    if (body.substr(0, head.size()) != head)
        return false;
    double values[3] = {};
    std::size_t p = head.size();
    for (double& v : values) {
        while (p < body.size() && body[p] == ' ')
            ++p;
        const std::size_t start = p;
        while (p < body.size() && body[p] != ' ')
            ++p;
        if (!parseDouble(body.substr(start, p - start), v))
            return false;
    }
    if (p != body.size())
        return false;
    char again[128];
    std::snprintf(again, sizeof again,
                  precision == SP ? logformat::checkFormatSP : logformat::checkFormatDP, values[0],
                  values[1], values[2]);
    if (body != again)
        return false;
    check.square = values[0];
    check.maximum = values[1];
    check.average = values[2];
    check.line = std::string(body);
    return true;
}

// The host details of a run: where its first rule starts, and its two texts.
struct Host {
    std::size_t start = 0;
    std::string_view cpuinfo;
    std::string_view version;
};

// Drops the blank that the frame writes after a host text ("%s \n").
std::string_view dropTrailer(std::string_view s)
{
    if (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// Whether the host details of the run whose anchor is at `anchorPos` read
// from a run start (rule and blank) at `s`.
bool hostFrom(std::string_view t, std::size_t s, std::size_t anchorPos, Host& host)
{
    const std::size_t c0 = s + ruleBlank.size();
    // The last version heading for which both texts fit their limits:
    // version texts are a single line in practice, while a cpuinfo text is
    // long and the likelier of the two to hold odd lines.
    if (anchorPos < c0 + versionHeading.size() + 1)
        return false;
    const std::size_t lastHeading = anchorPos - versionHeading.size() - 1;
    for (std::size_t h = t.rfind(versionHeading, lastHeading);
         h != std::string_view::npos && h > c0;
         h = h == 0 ? std::string_view::npos : t.rfind(versionHeading, h - 1)) {
        // cpuinfo text and " \n" lie in [c0, h), the version text and " \n\n"
        // in [h + heading, anchorPos).
        if (t[h - 1] != '\n')
            continue;
        const std::size_t v0 = h + versionHeading.size();
        if (anchorPos - v0 > hostLimit + 3)
            break; // earlier headings only make the version text longer
        const std::string_view cpu = dropTrailer(t.substr(c0, h - 1 - c0));
        if (cpu.size() > hostLimit)
            continue;
        std::string_view ver = t.substr(v0, anchorPos - v0);
        if (ver.size() < 2 || ver[ver.size() - 1] != '\n' || ver[ver.size() - 2] != '\n')
            continue;
        ver = dropTrailer(ver.substr(0, ver.size() - 2));
        if (ver.size() > hostLimit || ver.find(anchor) != std::string_view::npos)
            continue;
        host.start = s;
        host.cpuinfo = cpu;
        host.version = ver;
        return true;
    }
    return false;
}

// The host details of the run whose anchor is at `anchorPos`, from the first
// run start in [from, anchorPos) (and before `before`) from which they read,
// no further back than the longest host details reach.
bool findHost(std::string_view t, std::size_t from, std::size_t anchorPos, Host& host,
              std::size_t before = std::string_view::npos)
{
    if (anchorPos > from + hostSpan)
        from = anchorPos - hostSpan;
    for (std::size_t s = t.find(ruleBlank, from); s != std::string_view::npos && s < anchorPos;
         s = t.find(ruleBlank, s + 1)) {
        if (s >= before)
            return false;
        if (hostFrom(t, s, anchorPos, host))
            return true;
    }
    return false;
}

struct Failure {
    std::size_t pos = 0; // start of the line where reading stopped
    std::string what;
};

// Reads header and report from the title line at `pos`.  On success `end`
// is just past the run.
bool readReport(std::string_view t, std::size_t pos, Run& run, std::size_t& end, Failure& fail)
{
    bool reportStarted = false;
    // A line that is not what the program writes: the file ends there or the
    // next run starts there (cut short), or it is damaged (garbled).
    auto stop = [&](const Line& line, std::size_t at, const std::string& item) {
        fail.pos = at;
        const bool cut = !line.terminated || line.text.substr(0, 5) == " ####";
        if (cut)
            fail.what =
                reportStarted ? "cut short in the report" : "cut short after the header: no report";
        else
            fail.what = "garbled " + item;
        return false;
    };
    auto expect = [&](std::string_view want, const std::string& item) {
        const Line line = lineAt(t, pos);
        if (!line.terminated || line.text != want)
            return stop(line, pos, item);
        pos = line.next;
        return true;
    };

    const Line title = lineAt(t, pos);
    const std::string_view rest = title.text.substr(titlePrefix.size());
    const std::size_t blank = rest.find(' ');
    const std::string_view version = rest.substr(0, blank == std::string_view::npos ? 0 : blank);
    const std::string_view date =
        blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    bool versionOk = !version.empty() && version.size() <= 16;
    for (char c : version)
        versionOk = versionOk && c > ' ' && c < 127;
    if (!title.terminated || !versionOk || !validDate(date)) {
        fail.pos = pos;
        fail.what = title.terminated ? "garbled header line" : "cut short in the header line";
        return false;
    }
    run.version = std::string(version);
    run.startDate = std::string(date);
    pos = title.next;

    if (!expect("", "line after the header") || !expect(sizeHeading, "report heading"))
        return false;
    reportStarted = true;
    if (!expect(precisionHeading, "report heading"))
        return false;
    for (int r = 0; r < sizeCount; ++r) {
        const Line line = lineAt(t, pos);
        std::array<double, 6> ms{};
        if (!line.terminated || !parseRow(line.text, r, ms))
            return stop(line, pos, "report row " + std::to_string(sizeK(r)) + "K");
        for (int i = 0; i < passCount; ++i) {
            run.ms[static_cast<std::size_t>(r)][SP][static_cast<std::size_t>(i)] =
                ms[static_cast<std::size_t>(i)];
            run.ms[static_cast<std::size_t>(r)][DP][static_cast<std::size_t>(i)] =
                ms[static_cast<std::size_t>(3 + i)];
        }
        pos = line.next;
    }
    if (!expect("", "line after the rows") || !expect(checkHeading, "check heading"))
        return false;
    for (int p = 0; p < precisionCount; ++p) {
        const Line line = lineAt(t, pos);
        if (!line.terminated || !parseCheck(line.text, p, run.check[static_cast<std::size_t>(p)]))
            return stop(line, pos, std::string(precisionName(p)) + " check line");
        pos = line.next;
    }
    if (!expect("", "line after the checks"))
        return false;

    // "End at" and the date.  The run ends with the date: the newline after
    // it and the blank line that closes the run may be missing at the end of
    // a file, or the next run may follow at once where files were pasted
    // together.
    const Line line = lineAt(t, pos);
    const std::string_view endDate = line.text.substr(0, endPrefix.size() + dateLength);
    if (line.text.substr(0, endPrefix.size()) != endPrefix ||
        !validDate(endDate.substr(std::min(endDate.size(), endPrefix.size()))))
        return stop(line, pos, "End at line");
    run.endDate = std::string(endDate.substr(endPrefix.size()));
    end = pos + endDate.size();
    return true;
}

std::string normalise(std::string_view input)
{
    std::string text;
    text.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i)
        if (!(input[i] == '\r' && i + 1 < input.size() && input[i + 1] == '\n'))
            text += input[i];
    return text;
}

// Blanks squeezed to one, none at the ends, bytes outside printable ASCII
// as '?', at most `limit` characters.
std::string squeezed(std::string_view text, std::size_t limit)
{
    std::string out;
    bool gap = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\r') {
            gap = !out.empty();
            continue;
        }
        if (gap)
            out += ' ';
        gap = false;
        out += c > ' ' && c < 127 ? c : '?';
        if (out.size() >= limit)
            break;
    }
    return out;
}

} // namespace

const char* precisionName(int precision) { return precision == SP ? "SP" : "DP"; }

std::string programName(std::string_view version)
{
    if (version == "1.0")
        return "basebench";
    if (version == "3c.0")
        return "blockbench";
    return "unknown";
}

std::string isoDate(std::string_view d)
{
    if (!validDate(d))
        return std::string(d);
    char iso[32];
    std::snprintf(iso, sizeof iso, "%.4s-%02d-%02d %.8s", d.data() + 20,
                  monthIndex(d.substr(4, 3)) + 1, twoDigits(d, 8), d.data() + 11);
    return iso;
}

std::string kernelLine(std::string_view versionText)
{
    const std::string line = squeezed(versionText.substr(0, versionText.find('\n')), 200);
    return line.empty() ? "unknown" : line;
}

std::string cpuName(std::string_view cpuinfo)
{
    static constexpr std::string_view keys[] = {"model name", "Hardware", "Model", "Processor",
                                                "cpu model"};
    for (const std::string_view key : keys) {
        for (std::size_t pos = 0; pos < cpuinfo.size();) {
            std::size_t end = cpuinfo.find('\n', pos);
            if (end == std::string_view::npos)
                end = cpuinfo.size();
            std::string_view line = cpuinfo.substr(pos, end - pos);
            pos = end + 1;
            if (line.substr(0, key.size()) != key)
                continue;
            line.remove_prefix(key.size());
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
                line.remove_prefix(1);
            if (line.empty() || line.front() != ':')
                continue;
            line.remove_prefix(1);
            const std::string name = squeezed(line, 80);
            if (!name.empty())
                return name;
        }
    }
    return "unknown";
}

Log parseOld(std::string_view input)
{
    const std::string text = normalise(input);
    const std::string_view t = text;
    const LineIndex lines(t);
    Log log;

    auto warn = [&](std::size_t pos, std::string what) {
        log.warnings.push_back({++log.runsFound, lines.lineOf(pos), std::move(what)});
    };
    // Text that holds a run start but no run that could be read: a run cut
    // short before its header, or one whose header is damaged.
    auto leftovers = [&](std::size_t from, std::size_t to) {
        const std::size_t s = t.substr(0, to).find(ruleBlank, from);
        if (s != std::string_view::npos)
            warn(s, "cut short in the host details: no header");
    };

    std::size_t regionStart = 0; // text before it belongs to runs already read
    // The run read last, when its report could not be read: its anchor may
    // have been host text of the next run.
    struct Pending {
        std::size_t anchorPos;
        std::size_t regionStart;
        bool hostOk;
    };
    bool pending = false;
    Pending last{};

    for (std::size_t a = t.find(anchor); a != std::string_view::npos;
         a = t.find(anchor, std::max(regionStart, a + 1))) {
        Host host;
        std::size_t hostRegion = regionStart;
        bool hostOk = false;
        if (pending && !last.hostOk && findHost(t, last.regionStart, a, host, last.anchorPos)) {
            // The run before this one had neither host details nor a report:
            // its "header" lies inside the host details of this run, so it
            // was no run.
            log.warnings.pop_back();
            --log.runsFound;
            hostOk = true;
            hostRegion = last.regionStart;
        } else {
            hostOk = findHost(t, regionStart, a, host);
        }
        if (hostOk)
            leftovers(hostRegion, host.start);

        Run run;
        const std::size_t titlePos = a + ruleBlank.size();
        std::size_t end = 0;
        Failure fail;
        if (!readReport(t, titlePos, run, end, fail)) {
            warn(fail.pos, fail.what);
            pending = true;
            last = {a, regionStart, hostOk};
            regionStart = fail.pos;
            continue;
        }
        pending = false;
        regionStart = end;
        if (!hostOk) {
            warn(titlePos, "host details missing or damaged");
            continue;
        }
        run.number = ++log.runsFound;
        run.line = lines.lineOf(titlePos);
        run.program = programName(run.version);
        run.cpu = cpuName(host.cpuinfo);
        run.kernel = kernelLine(host.version);
        log.runs.push_back(std::move(run));
    }
    leftovers(regionStart, t.size());
    return log;
}

ReadSummary readLog(std::string_view text, const LogHandlers& handlers)
{
    Log log = parseOld(text);
    std::size_t w = 0;
    for (Run& run : log.runs) {
        while (w < log.warnings.size() && log.warnings[w].run < run.number)
            handlers.warning(std::move(log.warnings[w++]));
        handlers.run(std::move(run));
    }
    while (w < log.warnings.size())
        handlers.warning(std::move(log.warnings[w++]));
    return {log.runsFound, text.size()};
}

ReadSummary readLog(std::FILE* in, const LogHandlers& handlers)
{
    std::string text;
    char buf[65536];
    std::size_t got = 0;
    while ((got = std::fread(buf, 1, sizeof buf, in)) > 0)
        text.append(buf, got);
    return readLog(text, handlers);
}

Log parseLog(std::string_view text)
{
    Log log;
    log.runsFound = readLog(text, {[&](Run&& run) { log.runs.push_back(std::move(run)); },
                                   [&](Warning&& w) { log.warnings.push_back(std::move(w)); }})
                        .runsFound;
    return log;
}

} // namespace fftlog
