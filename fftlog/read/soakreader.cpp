// The soak log's reader: the soaks in the log's lines.  A soak in the log
// is (docs/soak-log.md) the results log's host details, its header line
// ("  " soakformat::title and the date) and a blank line, the settings
// line, the zone and policy lines, the series' heading and rows, the
// summary lines and the end line, each in that order.  A soak is taken
// from its header line on, and its host details are looked for in the
// text held before it, as the results log's reader does.  In a soak, every
// line is taken that is sound where it stands (a zone line before the
// policies, a row after the heading and before the summary, each summary
// line after those before it); the others are skipped, and named in one
// note once a sound line follows.  A header line ends the soak before it:
// the lines it skipped last are the host details of the next.
#include "fftlog/read/soakreader.hpp"

#include "fftlog/read/cpuname.hpp"
#include "fftlog/read/date.hpp"
#include "fftlog/read/held.hpp"
#include "fftlog/read/host.hpp"
#include "fftlog/read/lines.hpp"
#include "fftlog/read/logtext.hpp"
#include "fftlog/read/soaklines.hpp"
#include "fftlog/text/textutil.hpp"
#include "support/soakformat.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fftlog {

namespace {

using namespace reading;

const std::string soakHeader = std::string("  ") + soakformat::title;
const std::size_t heldKeep = hostSpan + 2 * lineLimit;

// Where a soak has got to: each line kind's place in the order, the
// summary's lines after the rows.
enum Stage {
    blank = 0,
    settings = 1,
    zones = 2,
    policies = 3,
    heading = 4,
    rows = 5,
    summary = 10
};

class SoakReader {
public:
    SoakReader(LineReader& lines, const SoakHandlers& handlers) : lines_(lines), handlers_(handlers)
    {}

    ReadSummary read()
    {
        Line line = lines_.next();
        for (; !line.end; line = lines_.next())
            take(line);
        // Cut short where its last sound line ends: at the first line of a
        // stretch skipped last, or at the end of the log.
        close(skipFrom_ != 0 ? skipFrom_ : line.number, true);
        leftovers(held_.size(), true);
        return {found_, mostHeld_};
    }

private:
    void take(const Line& line)
    {
        if (line.text.compare(0, soakHeader.size(), soakHeader) == 0 ||
            line.text.compare(0, titlePrefix.size(), titlePrefix) == 0) {
            close(skipFrom_ != 0 ? skipFrom_ : line.number, false);
            start(line);
        } else if (open_ && accept(line)) {
            if (skipFrom_ != 0)
                skipped(line.number);
            held_.clear();
        } else {
            hold(line);
        }
        mostHeld_ = std::max(mostHeld_, held_.size());
    }

    void hold(const Line& line)
    {
        if (open_ && stage_ < zones) {
            // A soak needs its settings to be read at all.
            warn(line.number,
                 stage_ == blank ? "no blank line after the header" : "garbled settings line",
                 false);
            open_ = false;
        } else if (open_ && skipFrom_ == 0) {
            held_.clear();
            skipFrom_ = line.number;
        }
        held_.add(line);
        if (held_.size() > 2 * heldKeep) {
            const std::size_t cut = held_.size() - heldKeep;
            const std::size_t s = held_.text().find(ruleBlank);
            if (lostStart_ == 0 && s < cut)
                lostStart_ = held_.lineAt(s);
            held_.drop(cut);
        }
    }

    void warn(std::size_t line, std::string what, bool atEnd, int run = 0)
    {
        handlers_.warning({run != 0 ? run : number_, line, std::move(what), atEnd});
    }

    void note(std::size_t line, std::string what, bool atEnd = false)
    {
        soak_.damage.push_back(formatted("line %zu: ", line) + what);
        if (handlers_.note)
            handlers_.note({soak_.number, line, std::move(what), atEnd});
    }

    // The lines skipped since skipFrom_, up to the sound line `next`.
    void skipped(std::size_t next)
    {
        note(skipFrom_, next - skipFrom_ == 1
                            ? std::string("a line not of a soak's form, skipped")
                            : formatted("%zu lines not of a soak's form (to line %zu), skipped",
                                        next - skipFrom_, next - 1));
        skipFrom_ = 0;
    }

    // A run start in the held text before `to` that no header followed.
    void leftovers(std::size_t to, bool atEnd)
    {
        const std::size_t s = std::string_view(held_.text()).substr(0, to).find(ruleBlank);
        if (lostStart_ != 0 || s != std::string_view::npos)
            warn(lostStart_ != 0 ? lostStart_ : held_.lineAt(s),
                 "cut short in the host details: no header", atEnd, ++found_);
        lostStart_ = 0;
    }

    void start(const Line& line)
    {
        Host host;
        const std::size_t a = held_.size() >= ruleBlank.size() &&
                                      held_.text().compare(held_.size() - ruleBlank.size(),
                                                           ruleBlank.size(), ruleBlank) == 0
                                  ? held_.size() - ruleBlank.size()
                                  : std::string::npos;
        const bool hostOk = a != std::string::npos && findHost(held_.text(), 0, a, a, host);
        leftovers(hostOk ? host.start : a != std::string::npos ? a : held_.size(), false);
        number_ = ++found_;
        held_.clear();
        const bool soak = line.text.compare(0, soakHeader.size(), soakHeader) == 0;
        const std::string_view date =
            std::string_view(line.text).substr(soak ? soakHeader.size() : 0);
        if (!soak) {
            warn(line.number, "a run of the results log (FFT-tests.txt), not a soak", false);
        } else if (!line.terminated || !validDate(date)) {
            warn(line.number,
                 line.terminated ? "garbled header line" : "cut short in the header line",
                 !line.terminated);
        } else {
            soak_ = Soak{};
            soak_.number = number_;
            soak_.line = line.number;
            soak_.startDate = std::string(date);
            soak_.cpu = hostOk ? machineCpuName(host.cpuinfo) : "unknown";
            soak_.kernel = hostOk ? kernelLine(host.version) : "unknown";
            open_ = true;
            stage_ = blank;
            rank_ = 0;
            hostOk_ = hostOk;
        }
    }

    // A line of the open soak, where it is sound there.
    bool accept(const Line& line)
    {
        const std::string_view t = line.text;
        // A line cut short is sound only where it is the end line, whole.
        if (!line.terminated && summaryRank(t) != endRank)
            return false;
        if (stage_ == blank) {
            stage_ = t.empty() ? settings : blank;
            return t.empty();
        }
        if (stage_ == settings) {
            if (!parseSettings(t, soak_))
                return false;
            stage_ = zones;
            if (!hostOk_)
                note(soak_.line, "host details missing or damaged: its machine is unknown");
            return true;
        }
        if (stage_ <= zones &&
            t.compare(0, std::strlen(soakformat::zonePrefix), soakformat::zonePrefix) == 0) {
            SoakZone z;
            return parseZone(t, z) && (soak_.zones.push_back(z), true);
        }
        if (stage_ <= policies &&
            t.compare(0, std::strlen(soakformat::policyPrefix), soakformat::policyPrefix) == 0) {
            SoakPolicy p;
            return parsePolicy(t, p) && (soak_.policies.push_back(p), stage_ = policies, true);
        }
        if (stage_ <= policies)
            return parseHeading(t, soak_) && (stage_ = heading, true);
        if (stage_ <= rows && acceptRow(line))
            return true;
        const int rank = summaryRank(t);
        if (rank <= rank_)
            return false;
        if (rank == endRank) {
            const std::string_view date = endDate(t);
            if (date.empty())
                return false;
            soak_.endDate = std::string(date);
            soak_.ended = true;
            hand();
            return true;
        }
        if (!parseSummary(t, rank, soak_.summary))
            return false;
        soak_.summary.lines.emplace_back(t);
        rank_ = rank;
        stage_ = summary;
        return true;
    }

    bool acceptRow(const Line& line)
    {
        SoakRow row;
        if (!parseRow(line.text, soak_, row, soak_.cells))
            return false;
        if (!soak_.rows.empty() &&
            (row.second <= soak_.rows.back().second || row.phase < soak_.rows.back().phase)) {
            soak_.cells.resize(soak_.cells.size() - soak_.columns.size());
            return false;
        }
        row.line = line.number;
        soak_.rows.push_back(row);
        stage_ = rows;
        return true;
    }

    void hand()
    {
        open_ = false;
        handlers_.soak(std::move(soak_));
        soak_ = Soak{};
    }

    // Ends the open soak at line `at`, where it was cut short unless it
    // ended.
    void close(std::size_t at, bool atEnd)
    {
        if (!open_)
            return;
        if (stage_ < zones) {
            warn(at, atEnd ? "cut short in the header: no settings line" : "no settings line",
                 atEnd);
            open_ = false;
            return;
        }
        std::string what = "cut short";
        if (!soak_.rows.empty())
            what += formatted(" after second %d", soak_.rows.back().second);
        what += stage_ < heading   ? " before its series"
                : stage_ < summary ? ": no summary"
                                   : " in its summary: no end line";
        note(at, what + "; read as far as it goes", atEnd);
        skipFrom_ = 0;
        hand();
    }

    LineReader& lines_;
    const SoakHandlers& handlers_;
    int found_ = 0;
    int number_ = 0; // of the run begun last
    HeldText held_;
    std::size_t lostStart_ = 0;
    std::size_t mostHeld_ = 0;
    Soak soak_;
    bool open_ = false;
    int stage_ = blank;
    int rank_ = 0;
    std::size_t skipFrom_ = 0; // the first line of the stretch skipped last, or 0
    bool hostOk_ = false;
};

} // namespace

ReadSummary readSoakLog(std::string_view text, const SoakHandlers& handlers)
{
    LineReader lines(textSource(text));
    return SoakReader(lines, handlers).read();
}

ReadSummary readSoakLog(std::FILE* in, std::string_view before, const SoakHandlers& handlers)
{
    int error = 0;
    LineReader lines(fileSource(in, before, error));
    const ReadSummary summary = SoakReader(lines, handlers).read();
    if (error != 0)
        errno = error;
    return summary;
}

SoakLog parseSoakLog(std::string_view text)
{
    SoakLog log;
    log.runsFound = readSoakLog(text, {[&](Soak&& s) { log.soaks.push_back(std::move(s)); },
                                       [&](Warning&& w) { log.warnings.push_back(std::move(w)); },
                                       [&](Warning&& n) { log.notes.push_back(std::move(n)); }})
                        .runsFound;
    return log;
}

} // namespace fftlog
