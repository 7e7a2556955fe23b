// Log reader: the state machine that finds the runs in the log's lines.
// The line parsers are in lineparse.cpp, the lines in lines.cpp, the host
// details in host.cpp and the dates in date.cpp.  A run in the log looks like this (each \n one
// newline):
//
//   rule "\n"                        rule = " " + 51 '#' + "\n"
//   cpuinfo text (<= hostLimit bytes, may end inside a line) " \n"
//   "\nFrom File /proc/version\n"
//   version text (<= hostLimit bytes) " \n"
//   "\n" rule "\n"
//   "  " title date "\n"             title = " Velk FFT 32 Bit Benchmark Version 1.0 "
//   "\n"
//   report: 2 heading lines, 11 rows, blank, check heading, SP and DP check
//   lines, blank, "End at" line, and one verdict line per size and precision
//   with a pass outside the limits (none in a correct run), then one line
//   for each kind of condition that can have moved the times (none in a
//   steady run)
//   "\n"
//
// The host texts are whatever the machine's /proc files held, so they may
// contain anything, even a rule or a header.  The reader therefore anchors
// each run on the one sequence that only the program writes in one piece,
// the second rule, the blank line and the title ("anchor" below), checks the
// report after it line by line, and then finds the host details in the
// stretch of text before it, using the limit of each host text (logformat::hostLimit).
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
#include "fftlog/read/date.hpp"
#include "fftlog/read/host.hpp"
#include "fftlog/read/lineparse.hpp"
#include "fftlog/read/lines.hpp"
#include "fftlog/read/logtext.hpp"
#include "fftlog/text/textutil.hpp"
#include "support/logformat.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace fftlog {

namespace {

using namespace reading;

constexpr std::size_t verdictLinesMax = 2 * logformat::sizeCount;
// Held text is cut back to this many bytes when it has grown to twice as
// many: host details, an anchor and the line that completes it fit.
const std::size_t heldKeep = hostSpan + 2 * lineLimit;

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
        for (const logformat::ReportLine& line : logformat::reportLines) {
            if (!readReportLine(line, run))
                return false;
            reportStarted_ = true; // from its first line on, the report has begun
        }
        return true;
    }

    // One line (or part) of the report, as logformat::reportLines lists it.
    bool readReportLine(const logformat::ReportLine& line, Run& run)
    {
        switch (line.kind) {
        case logformat::ReportLine::fixed:
            return expect(line.text, line.item);
        case logformat::ReportLine::rows:
            return readRows(run);
        case logformat::ReportLine::checks:
            return readChecks(run);
        case logformat::ReportLine::end:
            break;
        }
        return readEnd(run);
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
        const std::size_t date = text.substr(0, endPrefix.size()) == endPrefix
                                     ? dateLength(text.substr(endPrefix.size()))
                                     : 0;
        if (date == 0)
            return stop(std::move(line), "End at line");
        const std::string_view endDate = text.substr(0, endPrefix.size() + date);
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
        if (!readVerdicts(run) || !readConditions(run))
            return false;
        if (consoleLine_ != 0)
            skipConsoleReport();
        return true;
    }

    // The program's verdict lines, if any.
    bool readVerdicts(Run& run)
    {
        for (;;) {
            Line verdict = lines_.next();
            if (!isVerdict(verdict)) {
                if (!verdict.end)
                    lines_.handBack(std::move(verdict));
                return true;
            }
            if (!takeVerdict(std::move(verdict), run))
                return false;
        }
    }

    static bool isVerdict(const Line& line)
    {
        return line.text.compare(0, verdictPrefix.size(), verdictPrefix) == 0;
    }

    // A verdict line of the run, or a garbled one.
    bool takeVerdict(Line verdict, Run& run)
    {
        FailedCheck f;
        if (!verdict.terminated || run.failedChecks.size() == verdictLinesMax ||
            !parseVerdict(verdict.text, f))
            return stop(std::move(verdict), "verdict line");
        run.failedChecks.push_back(f);
        hold(verdict);
        return true;
    }

    // Then its condition lines, if any: one of each kind at most, in their
    // order.  A line of a kind already read, or of an earlier kind, is not
    // this run's.  A verdict line among them (a log edited by hand) is the
    // run's all the same: a failed check is never lost.
    bool readConditions(Run& run)
    {
        for (int last = -1;;) {
            Line line = lines_.next();
            if (isVerdict(line)) {
                if (!takeVerdict(std::move(line), run))
                    return false;
                continue;
            }
            const int kind = conditionKind(line.text);
            if (kind <= last) {
                if (!line.end)
                    lines_.handBack(std::move(line));
                return true;
            }
            if (!line.terminated)
                return stop(std::move(line), "condition line");
            run.conditions.push_back(line.text);
            hold(line);
            last = kind;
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
