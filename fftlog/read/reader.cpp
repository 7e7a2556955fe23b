// Log reader: the state machine that finds the runs in the log's lines.
// The grammar of a run from its header line on is in report.cpp, the text
// it holds in held.cpp, the line parsers in lineparse.cpp, the lines in
// lines.cpp, the host details in host.cpp and the dates in date.cpp.  A run
// in the log looks like this (each \n one newline):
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
#include "fftlog/read/held.hpp"
#include "fftlog/read/host.hpp"
#include "fftlog/read/lines.hpp"
#include "fftlog/read/logtext.hpp"
#include "fftlog/read/report.hpp"
#include "fftlog/text/textutil.hpp"
#include "support/logformat.hpp"

#include <cerrno>
#include <cstdio>

namespace fftlog {

namespace {

using namespace reading;

// Held text is cut back to this many bytes when it has grown to twice as
// many: host details, an anchor and the line that completes it fit.
const std::size_t heldKeep = hostSpan + 2 * lineLimit;

class Reader {
public:
    Reader(LineReader& lines, const LogHandlers& handlers)
        : lines_(lines), handlers_(handlers), report_(lines, held_)
    {}

    ReadSummary read()
    {
        for (Line line = lines_.next(); !line.end; line = lines_.next())
            take(std::move(line));
        givePending();
        leftovers(floor_, held_.size(), true);
        return {found_, held_.mostHeld()};
    }

private:
    void warn(std::size_t line, std::string what, bool atEnd = false)
    {
        handlers_.warning({++found_, line, std::move(what), atEnd});
    }

    // A line outside any report.
    void take(Line line)
    {
        const std::size_t start = held_.size();
        held_.add(line);
        if (line.text == sizeHeading && !leftOut_) {
            // A report with no header before it, unless the header of a run
            // left out in this stretch of the log was damaged.
            if (lostStart_ == 0 && held_.text().find(ruleBlank, floor_) == std::string::npos)
                warn(line.number, "a report that follows no header of its own (two runs at once?)");
            leftOut_ = true;
        }
        // A failed check is never lost in silence, not even where it stands
        // in no run's report (a log edited by hand); where a run was left
        // out since the last one read, its warning names that stretch.
        if (line.text.compare(0, verdictPrefix.size(), verdictPrefix) == 0 && !leftOut_ &&
            handlers_.note)
            handlers_.note({found_, line.number,
                            "a check outside the limits after the end of this run's report (a "
                            "log edited by hand?); counted for no run"});
        if (line.text.compare(0, titlePrefix.size(), titlePrefix) == 0 &&
            start >= floor_ + ruleBlank.size() &&
            held_.text().compare(start - ruleBlank.size(), ruleBlank.size(), ruleBlank) == 0) {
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
        const std::size_t s = held_.text().find(ruleBlank, floor_);
        if (lostStart_ == 0 && s < cut)
            lostStart_ = held_.lineAt(s);
        if (pending_.active && pending_.anchor < cut)
            givePending();
        pending_.anchor = pending_.anchor > cut ? pending_.anchor - cut : 0;
        pending_.floor = pending_.floor > cut ? pending_.floor - cut : 0;
        floor_ = floor_ > cut ? floor_ - cut : 0;
        held_.drop(cut);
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
        const std::size_t s = std::string_view(held_.text()).substr(0, to).find(ruleBlank, from);
        if (s != std::string_view::npos)
            warn(held_.lineAt(s), "cut short in the host details: no header", atEnd);
    }

    void givePending()
    {
        if (pending_.active)
            warn(pending_.line, pending_.what, pending_.atEnd);
        pending_.active = false;
    }

    // The host details before the anchor at `a`, into `run`; the runs cut
    // short before them are named.  `region` is where run starts begin to
    // belong to runs left out.
    bool hostOf(std::size_t a, Run& run, std::size_t& region)
    {
        Host host;
        bool hostOk = false;
        region = floor_;
        if (pending_.active) {
            if (findHost(held_.text(), pending_.floor, a, pending_.anchor, host)) {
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
            hostOk = findHost(held_.text(), floor_, a, std::string::npos, host);
        if (hostOk) {
            leftovers(region, host.start);
            run.cpu = machineCpuName(host.cpuinfo);
            run.kernel = kernelLine(host.version);
        }
        return hostOk;
    }

    // The anchor at `a` of the held text; its header line starts at `title`.
    void onAnchor(std::size_t a, std::size_t title, const Line& header)
    {
        Run run;
        std::size_t region = 0;
        const bool hostOk = hostOf(a, run, region);
        Failure fail;
        if (!report_.read(header, run, fail)) {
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
            if (report_.consoleLine() != 0 && handlers_.note)
                handlers_.note({run.number, report_.consoleLine(),
                                "the console's copy of the run is in the log too (tee -a?); read "
                                "once"});
            handlers_.run(std::move(run));
        }
        held_.clear();
        floor_ = 0;
        lostStart_ = 0;
        leftOut_ = false;
    }

    LineReader& lines_;
    const LogHandlers& handlers_;
    int found_ = 0;

    HeldText held_;             // the log since the last complete run, its last part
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
    ReportReader report_; // the grammar of a run from its header on
};

} // namespace

ReadSummary readLog(std::string_view text, const LogHandlers& handlers)
{
    LineReader lines(textSource(text));
    return Reader(lines, handlers).read();
}

ReadSummary readLog(std::FILE* in, const LogHandlers& handlers)
{
    return readLog(in, {}, handlers);
}

ReadSummary readLog(std::FILE* in, std::string_view before, const LogHandlers& handlers)
{
    int error = 0;
    LineReader lines(fileSource(in, before, error));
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
