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
//   lines, blank, "End at" line, and one verdict line per size and precision
//   with a pass outside the limits (none in a correct run)
//   "\n"
//
// The host texts are whatever the machine's /proc files held, so they may
// contain anything, even a rule or a header.  The reader therefore anchors
// each run on the one sequence that only the program writes in one piece,
// the second rule, the blank line and the title ("anchor" below), checks the
// report after it line by line, and then finds the host details in the
// stretch of text before it, using the 1024-byte limit of each host text.
//
// How it streams: the log goes by line by line.  Lines outside a report are
// "held": the text since the last complete run, of which only the last few
// KiB are kept, because no host details reach further back than
// `hostSpan` bytes before their anchor.  When a held line completes an
// anchor, the reader looks for the host details in the held text and reads
// the report from the lines that follow.  A complete run clears the held
// text.  A report that cannot be read leaves its lines held, hands its
// failing line back to be read again (it may start the next run) and gives a
// warning.  One case waits: a run with neither host details nor a report
// may be the rule and header that a host text of the next run contains; its
// warning is held back ("pending") until the next anchor shows whether host
// details span it.
#include "fftlog/read/reader.hpp"
#include "fftlog/read/cpuname.hpp"
#include "fftlog/text/textutil.hpp"
#include "support/logformat.hpp"

#include <algorithm>
#include <cerrno>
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
// The console's cpuinfo heading without its newlines: "From File /proc/cpuinfo".
constexpr std::string_view cpuinfoHeadingLine =
    std::string_view(logformat::cpuinfoHeading).substr(1, sizeof logformat::cpuinfoHeading - 3);
constexpr std::string_view sizeHeading = logformat::sizeHeading;
constexpr std::string_view precisionHeading = logformat::precisionHeading;
constexpr std::string_view checkHeading = logformat::checkHeading;
constexpr std::string_view checkIndent = logformat::checkIndent;
constexpr std::string_view endPrefix = logformat::endPrefix;
constexpr std::string_view verdictPrefix = logformat::verdictPrefix;

constexpr std::size_t hostLimit = 1024;
constexpr std::size_t dateLength = 24;
constexpr std::size_t verdictLinesMax = 2 * logformat::sizeCount;
// Longest stretch from the first rule of a run to its anchor: rule and blank,
// cpuinfo text and " \n", the version heading, version text, " \n" and "\n".
const std::size_t hostSpan =
    ruleBlank.size() + hostLimit + 2 + versionHeading.size() + hostLimit + 3;
// The longest line kept whole (no line of a run comes near it).
constexpr std::size_t lineLimit = 4096;
// Held text is cut back to this many bytes when it has grown to twice as
// many: host details, an anchor and the line that completes it fit.
const std::size_t heldKeep = hostSpan + 2 * lineLimit;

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
bool parseRow(std::string_view line, int row, std::array<double, logformat::columns>& ms)
{
    char expected[128];
    std::snprintf(expected, sizeof expected, "%5d", logformat::sizeK(row));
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
    std::snprintf(expected, sizeof expected, logformat::rowFormat, logformat::sizeK(row), ms[0],
                  ms[1], ms[2], ms[3], ms[4], ms[5]);
    return line == expected;
}

// A check line: seven blanks, then " SP %14e  %10e  %10e" (or DP).
bool parseCheck(std::string_view line, int precision, Check& check)
{
    if (line.substr(0, checkIndent.size()) != checkIndent)
        return false;
    const std::string_view body = line.substr(checkIndent.size());
    const std::string head = std::string(" ") + logformat::precisionName(precision) + " ";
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

// A verdict line: " Check outside the limits: %4dK %s pass %d %14e  %10e  %10e".
bool parseVerdict(std::string_view line, FailedCheck& f)
{
    std::string_view rest = line.substr(verdictPrefix.size());
    std::string_view words[7];
    for (std::string_view& w : words) {
        while (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);
        const std::size_t end = std::min(rest.find(' '), rest.size());
        w = rest.substr(0, end);
        rest.remove_prefix(end);
        if (w.empty())
            return false;
    }
    if (!rest.empty() || words[0].size() < 2 || words[0].back() != 'K' || words[2] != "pass")
        return false;
    int row = 0;
    while (row < logformat::sizeCount && words[0] != std::to_string(logformat::sizeK(row)) + "K")
        ++row;
    const int precision = words[1] == "SP" ? SP : words[1] == "DP" ? DP : -1;
    const int pass = words[3].size() == 1 ? words[3][0] - '0' : 0;
    if (row == logformat::sizeCount || precision < 0 || pass < 1 || pass > logformat::passes ||
        !parseDouble(words[4], f.square) || !parseDouble(words[5], f.maximum) ||
        !parseDouble(words[6], f.average))
        return false;
    f.sizeK = logformat::sizeK(row);
    f.precision = precision;
    f.pass = pass;
    char again[192];
    std::snprintf(again, sizeof again, logformat::verdictFormat, f.sizeK,
                  logformat::precisionName(precision), pass, f.square, f.maximum, f.average);
    const std::string_view printed = again;
    return printed.size() == line.size() + 1 && printed.substr(0, line.size()) == line;
}

// ------------------------------------------------------------------ lines

// Where the bytes come from: fills the buffer, returns how many; 0 at the end.
using Source = std::function<std::size_t(char*, std::size_t)>;

struct Line {
    std::string text;        // without its newline, or the CR before it
    std::size_t number = 0;  // from 1
    bool terminated = false; // a newline ends it
    bool end = false;        // no line: the input has ended
};

// The log's lines, one at a time.  A line longer than lineLimit keeps only
// its last lineLimit bytes: no part of a run is that long, but its end may
// be a rule where logs were pasted together.
class LineReader {
public:
    explicit LineReader(Source source) : source_(std::move(source)), buffer_(65536) {}

    Line next()
    {
        if (!back_.empty()) {
            Line line = std::move(back_.back());
            back_.pop_back();
            return line;
        }
        Line line;
        line.number = newlines_ + 1;
        while (!line.terminated) {
            if (pos_ == size_ && !fill())
                break;
            const char* start = buffer_.data() + pos_;
            const void* newline = std::memchr(start, '\n', size_ - pos_);
            const std::size_t length =
                newline != nullptr
                    ? static_cast<std::size_t>(static_cast<const char*>(newline) - start)
                    : size_ - pos_;
            line.text.append(start, length);
            pos_ += length;
            if (newline != nullptr) {
                ++pos_;
                ++newlines_;
                line.terminated = true;
            }
            if (line.text.size() > 2 * lineLimit)
                line.text.erase(0, line.text.size() - lineLimit);
        }
        if (line.text.size() > lineLimit)
            line.text.erase(0, line.text.size() - lineLimit);
        if (line.terminated && !line.text.empty() && line.text.back() == '\r')
            line.text.pop_back();
        line.end = !line.terminated && line.text.empty();
        return line;
    }

    // Hands a line back: next() returns it again, the last handed back
    // first.
    void handBack(Line line) { back_.push_back(std::move(line)); }

private:
    bool fill()
    {
        pos_ = 0;
        size_ = ended_ ? 0 : source_(buffer_.data(), buffer_.size());
        ended_ = size_ == 0;
        return size_ > 0;
    }

    Source source_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t size_ = 0;
    bool ended_ = false;
    std::size_t newlines_ = 0;
    std::vector<Line> back_;
};

// ------------------------------------------------------------- host details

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

// The host details of the run whose anchor is at `a` in `t`: from the first
// run start (rule and blank line) in [from, min(a, before)) from which both
// texts read within their limits, no further back than hostSpan.  Of the
// version headings, the last that fits is taken: version texts are a single
// line in practice, while a cpuinfo text is long and the likelier of the two
// to hold odd lines.
bool findHost(std::string_view t, std::size_t from, std::size_t a, std::size_t before, Host& host)
{
    if (a > from + hostSpan)
        from = a - hostSpan;
    if (a < from + ruleBlank.size() + versionHeading.size() + 1)
        return false;
    // The version headings after which the text up to the anchor is a version
    // text, " \n" and "\n", latest first.  The version text holds no anchor.
    struct Heading {
        std::size_t at;
        std::string_view version;
    };
    std::array<Heading, (hostLimit + 3) / (versionHeading.size() - 1) + 2> headings{};
    std::size_t count = 0;
    const std::size_t inner =
        a >= anchor.size() ? t.rfind(anchor, a - anchor.size()) : std::string_view::npos;
    for (std::size_t h = t.rfind(versionHeading, a - versionHeading.size() - 1);
         h != std::string_view::npos && h > from && count < headings.size();
         h = t.rfind(versionHeading, h - 1)) {
        const std::size_t v0 = h + versionHeading.size();
        if (a - v0 > hostLimit + 3)
            break; // earlier headings only make the version text longer
        std::string_view ver = t.substr(v0, a - v0);
        if (t[h - 1] != '\n' || ver.size() < 2 || ver[ver.size() - 1] != '\n' ||
            ver[ver.size() - 2] != '\n')
            continue;
        ver = dropTrailer(ver.substr(0, ver.size() - 2));
        if (ver.size() > hostLimit || (inner != std::string_view::npos && inner >= v0))
            continue;
        headings[count++] = {h, ver};
    }
    for (std::size_t s = t.find(ruleBlank, from);
         s != std::string_view::npos && s < a && s < before; s = t.find(ruleBlank, s + 1)) {
        const std::size_t c0 = s + ruleBlank.size();
        for (std::size_t i = 0; i < count && headings[i].at > c0; ++i) {
            const std::string_view cpu = dropTrailer(t.substr(c0, headings[i].at - 1 - c0));
            if (cpu.size() > hostLimit)
                continue;
            host = {s, cpu, headings[i].version};
            return true;
        }
    }
    return false;
}

// ------------------------------------------------------------------ reader

class Reader {
public:
    Reader(LineReader& lines, const LogHandlers& handlers) : lines_(lines), handlers_(handlers) {}

    ReadSummary read()
    {
        for (Line line = lines_.next(); !line.end; line = lines_.next())
            take(std::move(line));
        givePending();
        leftovers(floor_, held_.size(), true);
        return {found_, mostHeld_};
    }

private:
    // Where a report could not be read: the line (handed back unless the
    // header line itself failed, which is held already) and what was wrong.
    struct Failure {
        Line at;
        bool inHeader = false;
        std::string what;
        bool atEnd = false; // the log ends there
    };

    void hold(const Line& line)
    {
        if (recording_)
            report_.push_back(line.text);
        if (held_.empty())
            heldLine_ = line.number;
        held_ += line.text;
        if (line.terminated)
            held_ += '\n';
        mostHeld_ = std::max(mostHeld_, held_.size());
    }

    // Line number of a held byte.
    std::size_t lineAt(std::size_t pos) const
    {
        return heldLine_ +
               static_cast<std::size_t>(std::count(
                   held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
    }

    void warn(std::size_t line, std::string what, bool atEnd = false)
    {
        handlers_.warning({++found_, line, std::move(what), atEnd});
    }

    // A line outside any report.
    void take(Line line)
    {
        const std::size_t start = held_.size();
        hold(line);
        if (line.text == sizeHeading && !leftOut_) {
            // A report with no header before it, unless the header of a run
            // left out in this stretch of the log was damaged.
            if (lostStart_ == 0 && held_.find(ruleBlank, floor_) == std::string::npos)
                warn(line.number, "a report that follows no header of its own (two runs at once?)");
            leftOut_ = true;
        }
        if (line.text.compare(0, titlePrefix.size(), titlePrefix) == 0 &&
            start >= floor_ + ruleBlank.size() &&
            held_.compare(start - ruleBlank.size(), ruleBlank.size(), ruleBlank) == 0) {
            onAnchor(start - ruleBlank.size(), start, line);
            return;
        }
        if (held_.size() > 2 * heldKeep)
            trim();
    }

    // Drops all but the last heldKeep bytes of the held text, none of which
    // can be host details of a run still to come.
    void trim()
    {
        const std::size_t cut = held_.size() - heldKeep;
        const std::size_t s = held_.find(ruleBlank, floor_);
        if (lostStart_ == 0 && s < cut)
            lostStart_ = lineAt(s);
        if (pending_.active && pending_.anchor < cut)
            givePending();
        pending_.anchor = pending_.anchor > cut ? pending_.anchor - cut : 0;
        pending_.floor = pending_.floor > cut ? pending_.floor - cut : 0;
        floor_ = floor_ > cut ? floor_ - cut : 0;
        heldLine_ = lineAt(cut);
        held_.erase(0, cut);
    }

    // Names a run start in [from, to) of the held text, where a run was cut
    // short before its header or its header is damaged.
    void leftovers(std::size_t from, std::size_t to, bool atEnd = false)
    {
        if (lostStart_ != 0) {
            warn(lostStart_, "cut short in the host details: no header", atEnd);
            lostStart_ = 0;
            return;
        }
        const std::size_t s = std::string_view(held_).substr(0, to).find(ruleBlank, from);
        if (s != std::string_view::npos)
            warn(lineAt(s), "cut short in the host details: no header", atEnd);
    }

    void givePending()
    {
        if (pending_.active)
            warn(pending_.line, pending_.what, pending_.atEnd);
        pending_.active = false;
    }

    // The anchor at `a` of the held text; its header line starts at `title`.
    void onAnchor(std::size_t a, std::size_t title, const Line& header)
    {
        Run run;
        Host host;
        bool hostOk = false;
        std::size_t region = floor_;
        if (pending_.active) {
            if (findHost(held_, pending_.floor, a, pending_.anchor, host)) {
                // The run left out before had neither host details nor a
                // report: its header lies in the host details of this run.
                hostOk = true;
                region = pending_.floor;
                pending_.active = false;
            } else {
                givePending();
            }
        }
        if (!hostOk)
            hostOk = findHost(held_, floor_, a, std::string::npos, host);
        if (hostOk) {
            leftovers(region, host.start);
            run.cpu = machineCpuName(host.cpuinfo);
            run.kernel = kernelLine(host.version);
        }

        Failure fail;
        if (!readReport(header, run, fail)) {
            if (hostOk)
                warn(fail.at.number, fail.what, fail.atEnd);
            else
                pending_ = {true, a, region, fail.at.number, fail.what, fail.atEnd};
            leftOut_ = true;
            floor_ = fail.inHeader ? title : held_.size();
            if (!fail.inHeader && !fail.at.end)
                lines_.handBack(std::move(fail.at));
            return;
        }
        if (!hostOk) {
            warn(header.number, "host details missing or damaged");
        } else {
            run.number = ++found_;
            run.line = header.number;
            run.program = programName(run.version);
            if (consoleLine_ != 0 && handlers_.note)
                handlers_.note({run.number, consoleLine_,
                                "the console's copy of the run is in the log too (tee -a?); read "
                                "once"});
            handlers_.run(std::move(run));
        }
        held_.clear();
        floor_ = 0;
        lostStart_ = 0;
        leftOut_ = false;
    }

    // Whether the console's cpuinfo heading follows: a blank line and
    // "From File /proc/cpuinfo", which the log's own text lacks.  Takes
    // them when it does.
    bool consoleHeading()
    {
        Line blank = lines_.next();
        if (!blank.terminated || !blank.text.empty()) {
            lines_.handBack(std::move(blank));
            return false;
        }
        Line heading = lines_.next();
        if (!heading.terminated || heading.text != cpuinfoHeadingLine) {
            lines_.handBack(std::move(heading));
            lines_.handBack(std::move(blank));
            return false;
        }
        hold(blank);
        hold(heading);
        consoleLine_ = heading.number;
        return true;
    }

    // Takes the console's host details and header, up to its header line,
    // which is the log's (`header`) after a rule and a blank line.
    bool skipConsoleHeader(const Line& header)
    {
        const std::string_view ruleLine(logformat::rule, ruleBlank.size() - 2);
        std::string before[2]; // the two lines before
        for (std::size_t taken = 0;;) {
            Line line = lines_.next();
            const bool title = line.text.compare(0, titlePrefix.size(), titlePrefix) == 0;
            if (!line.terminated || taken > hostSpan || (title && line.text != header.text))
                return stop(std::move(line), "console copy of the header");
            taken += line.text.size() + 1;
            hold(line);
            if (title && before[0] == ruleLine && before[1].empty())
                return true;
            before[0] = std::move(before[1]);
            before[1] = std::move(line.text);
        }
    }

    // Takes the console's copy of the report just read, line by line as far
    // as it is the same, after the blank line that closes the log's.
    void skipConsoleReport()
    {
        recording_ = false;
        Line blank = lines_.next();
        if (!blank.terminated || !blank.text.empty()) {
            if (!blank.end)
                lines_.handBack(std::move(blank));
            return;
        }
        for (const std::string& want : report_) {
            Line line = lines_.next();
            if (line.text != want) {
                if (!line.end)
                    lines_.handBack(std::move(line));
                return;
            }
        }
    }

    // A line that is not what the program writes: the file ends there or
    // the next run starts there (cut short), or it is damaged (garbled).
    bool stop(Line line, const std::string& item)
    {
        const bool cut = !line.terminated || line.text.compare(0, 5, " ####") == 0;
        if (cut)
            fail_->what = reportStarted_ ? "cut short in the report"
                                         : "cut short after the header: no report";
        else
            fail_->what = "garbled " + item;
        fail_->atEnd = !line.terminated;
        fail_->at = std::move(line);
        return false;
    }

    // The next line, which must be `want`.
    bool expect(std::string_view want, const std::string& item)
    {
        Line line = lines_.next();
        if (!line.terminated || line.text != want)
            return stop(std::move(line), item);
        hold(line);
        return true;
    }

    // Reads the header line and the report after it.
    bool readReport(const Line& header, Run& run, Failure& fail)
    {
        fail_ = &fail;
        reportStarted_ = false;
        consoleLine_ = 0;
        if (!readHeaderLine(header, run, fail) || !expect("", "line after the header"))
            return false;
        if (consoleHeading()) {
            // The console's text of the same run follows, through "tee -a"
            // or ">>": its host details and header, then the log's report,
            // then the console's copy of it.
            if (!skipConsoleHeader(header) || !expect("", "line after the header"))
                return false;
        }
        report_.clear();
        recording_ = consoleLine_ != 0;
        if (!expect(sizeHeading, "report heading"))
            return false;
        reportStarted_ = true;
        return expect(precisionHeading, "report heading") && readRows(run) &&
               expect("", "line after the rows") && expect(checkHeading, "check heading") &&
               readChecks(run) && expect("", "line after the checks") && readEnd(run);
    }

    // "  " title date: the version and the start date.
    static bool readHeaderLine(const Line& header, Run& run, Failure& fail)
    {
        const std::string_view rest = std::string_view(header.text).substr(titlePrefix.size());
        const std::size_t blank = rest.find(' ');
        const std::string_view version =
            rest.substr(0, blank == std::string_view::npos ? 0 : blank);
        const std::string_view date =
            blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        bool versionOk = !version.empty() && version.size() <= 16;
        for (char c : version)
            versionOk = versionOk && c > ' ' && c < 127;
        if (!header.terminated || !versionOk || !validDate(date)) {
            fail.at.number = header.number;
            fail.inHeader = true;
            fail.atEnd = !header.terminated;
            fail.what = header.terminated ? "garbled header line" : "cut short in the header line";
            return false;
        }
        run.version = std::string(version);
        run.startDate = std::string(date);
        return true;
    }

    bool readRows(Run& run)
    {
        for (int r = 0; r < logformat::sizeCount; ++r) {
            Line line = lines_.next();
            std::array<double, logformat::columns> ms{};
            if (!line.terminated || !parseRow(line.text, r, ms))
                return stop(std::move(line), "report row " + sizeLabel(r));
            for (std::size_t p = 0; p < logformat::precisions; ++p)
                for (std::size_t i = 0; i < logformat::passes; ++i)
                    run.ms[static_cast<std::size_t>(r)][p][i] = ms[p * logformat::passes + i];
            hold(line);
        }
        return true;
    }

    bool readChecks(Run& run)
    {
        for (int p = 0; p < logformat::precisions; ++p) {
            Line line = lines_.next();
            if (!line.terminated ||
                !parseCheck(line.text, p, run.check[static_cast<std::size_t>(p)]))
                return stop(std::move(line),
                            std::string(logformat::precisionName(p)) + " check line");
            hold(line);
        }
        return true;
    }

    // "End at" and the date.  The run ends with the date: the newline after
    // it and the blank line that closes the run may be missing at the end of
    // a file, or the next run may follow at once where files were pasted
    // together; what follows the date is then read again as a line of its
    // own.  Then the program's verdict lines, if any.
    bool readEnd(Run& run)
    {
        Line line = lines_.next();
        const std::string_view text = line.text;
        const std::string_view endDate = text.substr(0, endPrefix.size() + dateLength);
        if (text.substr(0, endPrefix.size()) != endPrefix ||
            !validDate(endDate.substr(std::min(endDate.size(), endPrefix.size()))))
            return stop(std::move(line), "End at line");
        run.endDate = std::string(endDate.substr(endPrefix.size()));
        if (text.size() > endDate.size()) {
            Line after;
            after.text = std::string(text.substr(endDate.size()));
            after.number = line.number;
            after.terminated = line.terminated;
            lines_.handBack(std::move(after));
            return true;
        }
        if (!line.terminated)
            return true;
        hold(line);
        for (;;) {
            Line verdict = lines_.next();
            if (verdict.text.compare(0, verdictPrefix.size(), verdictPrefix) != 0) {
                if (!verdict.end)
                    lines_.handBack(std::move(verdict));
                if (consoleLine_ != 0)
                    skipConsoleReport();
                return true;
            }
            FailedCheck f;
            if (!verdict.terminated || run.failedChecks.size() == verdictLinesMax ||
                !parseVerdict(verdict.text, f))
                return stop(std::move(verdict), "verdict line");
            run.failedChecks.push_back(f);
            hold(verdict);
        }
    }

    LineReader& lines_;
    const LogHandlers& handlers_;
    int found_ = 0;
    std::size_t mostHeld_ = 0;

    std::string held_;          // held text: the log since the last complete run, its last part
    std::size_t heldLine_ = 1;  // the line of its first byte
    std::size_t floor_ = 0;     // run starts before it belong to a run left out
    std::size_t lostStart_ = 0; // the line of a run start trimmed off unnamed, or 0
    bool leftOut_ = false;      // a run was left out since the last complete run
    struct Pending {
        bool active = false;
        std::size_t anchor = 0; // its anchor in the held text
        std::size_t floor = 0;  // the floor before it
        std::size_t line = 0;   // its warning
        std::string what;
        bool atEnd = false;
    } pending_;
    Failure* fail_ = nullptr;         // of the report being read
    bool reportStarted_ = false;      // its size heading was read
    std::size_t consoleLine_ = 0;     // where the run read last has its console copy, or 0
    bool recording_ = false;          // lines held go to report_ too
    std::vector<std::string> report_; // the log's report of that run, line by line
};

} // namespace

std::string programName(std::string_view version)
{
    if (version == logformat::basebenchVersion)
        return "basebench";
    if (version == logformat::blockbenchVersion)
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

ReadSummary readLog(std::string_view text, const LogHandlers& handlers)
{
    LineReader lines([&text](char* buffer, std::size_t size) {
        const std::size_t n = std::min(size, text.size());
        std::memcpy(buffer, text.data(), n);
        text.remove_prefix(n);
        return n;
    });
    return Reader(lines, handlers).read();
}

ReadSummary readLog(std::FILE* in, const LogHandlers& handlers)
{
    int error = 0;
    LineReader lines([in, &error](char* buffer, std::size_t size) {
        const std::size_t n = error != 0 ? 0 : std::fread(buffer, 1, size, in);
        if (n == 0 && std::ferror(in) != 0 && error == 0)
            error = errno != 0 ? errno : EIO;
        return n;
    });
    const ReadSummary summary = Reader(lines, handlers).read();
    if (error != 0)
        errno = error;
    return summary;
}

Log parseLog(std::string_view text)
{
    Log log;
    log.runsFound = readLog(text, {[&](Run&& run) { log.runs.push_back(std::move(run)); },
                                   [&](Warning&& w) { log.warnings.push_back(std::move(w)); },
                                   [&](Warning&& n) { log.notes.push_back(std::move(n)); }})
                        .runsFound;
    return log;
}

} // namespace fftlog
