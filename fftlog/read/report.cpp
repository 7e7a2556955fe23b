// The grammar of a run from its header line on.
#include "fftlog/read/report.hpp"

#include "fftlog/read/date.hpp"
#include "fftlog/read/lineparse.hpp"
#include "fftlog/read/logtext.hpp"
#include "fftlog/text/textutil.hpp"
#include "support/logformat.hpp"

#include <array>

namespace fftlog::reading {

namespace {

constexpr std::size_t verdictLinesMax = 2 * logformat::sizeCount;

bool isVerdict(const Line& line)
{
    return line.text.compare(0, verdictPrefix.size(), verdictPrefix) == 0;
}

} // namespace

// Reads the header line and the report after it.
bool ReportReader::read(const Line& header, Run& run, Failure& fail)
{
    fail_ = &fail;
    reportStarted_ = false;
    consoleLine_ = 0;
    const bool whole = readReport(header, run);
    held_.stopRecording();
    return whole;
}

bool ReportReader::readReport(const Line& header, Run& run)
{
    if (!readHeaderLine(header, run, *fail_) || !expect("", "line after the header"))
        return false;
    if (consoleHeading()) {
        // The console's text of the same run follows, through "tee -a"
        // or ">>": its host details and header, then the log's report,
        // then the console's copy of it.
        if (!skipConsoleHeader(header) || !expect("", "line after the header"))
            return false;
    }
    if (consoleLine_ != 0)
        held_.record();
    for (const logformat::ReportLine& line : logformat::reportLines) {
        if (!readReportLine(line, run))
            return false;
        reportStarted_ = true; // from its first line on, the report has begun
    }
    return true;
}

// "  " title date: the version and the start date.
bool ReportReader::readHeaderLine(const Line& header, Run& run, Failure& fail)
{
    const std::string_view rest = std::string_view(header.text).substr(titlePrefix.size());
    const std::size_t blank = rest.find(' ');
    const std::string_view version = rest.substr(0, blank == std::string_view::npos ? 0 : blank);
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

// One line (or part) of the report, as logformat::reportLines lists it.
bool ReportReader::readReportLine(const logformat::ReportLine& line, Run& run)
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

bool ReportReader::readRows(Run& run)
{
    for (int r = 0; r < logformat::sizeCount; ++r) {
        Line line = lines_.next();
        std::array<double, logformat::columns> ms{};
        if (!line.terminated || !parseRow(line.text, r, ms))
            return stop(std::move(line), "report row " + sizeLabel(r));
        for (std::size_t p = 0; p < logformat::precisions; ++p)
            for (std::size_t i = 0; i < logformat::passes; ++i)
                run.ms[static_cast<std::size_t>(r)][p][i] = ms[p * logformat::passes + i];
        held_.add(line);
    }
    return true;
}

bool ReportReader::readChecks(Run& run)
{
    for (int p = 0; p < logformat::precisions; ++p) {
        Line line = lines_.next();
        if (!line.terminated || !parseCheck(line.text, p, run.check[static_cast<std::size_t>(p)]))
            return stop(std::move(line), std::string(logformat::precisionName(p)) + " check line");
        held_.add(line);
    }
    return true;
}

// "End at" and the date.  The run ends with the date: the newline after
// it and the blank line that closes the run may be missing at the end of
// a file, or the next run may follow at once where files were pasted
// together; what follows the date is then read again as a line of its
// own.  Then the program's verdict lines, if any.
bool ReportReader::readEnd(Run& run)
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
    held_.add(line);
    if (!readVerdicts(run) || !readConditions(run))
        return false;
    if (consoleLine_ != 0)
        skipConsoleReport();
    return true;
}

// The program's verdict lines, if any.
bool ReportReader::readVerdicts(Run& run)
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

// A verdict line of the run, or a garbled one.
bool ReportReader::takeVerdict(Line verdict, Run& run)
{
    FailedCheck f;
    if (!verdict.terminated || run.failedChecks.size() == verdictLinesMax ||
        !parseVerdict(verdict.text, f))
        return stop(std::move(verdict), "verdict line");
    run.failedChecks.push_back(f);
    held_.add(verdict);
    return true;
}

// Then its condition lines, if any: one of each kind at most, in their
// order.  A line of a kind already read, or of an earlier kind, is not
// this run's.  A verdict line among them (a log edited by hand) is the
// run's all the same: a failed check is never lost.
bool ReportReader::readConditions(Run& run)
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
        run.conditions.push_back({kind, line.text});
        held_.add(line);
        last = kind;
    }
}

// Whether the console's cpuinfo heading follows: a blank line and
// "From File /proc/cpuinfo", which the log's own text lacks.  Takes
// them when it does.
bool ReportReader::consoleHeading()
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
    held_.add(blank);
    held_.add(heading);
    consoleLine_ = heading.number;
    return true;
}

// Takes the console's host details and header, up to its header line,
// which is the log's (`header`) after a rule and a blank line.
bool ReportReader::skipConsoleHeader(const Line& header)
{
    const std::string_view ruleLine(logformat::rule, ruleBlank.size() - 2);
    std::string before[2]; // the two lines before
    for (std::size_t taken = 0;;) {
        Line line = lines_.next();
        const bool title = line.text.compare(0, titlePrefix.size(), titlePrefix) == 0;
        if (!line.terminated || taken > hostSpan || (title && line.text != header.text))
            return stop(std::move(line), "console copy of the header");
        taken += line.text.size() + 1;
        held_.add(line);
        if (title && before[0] == ruleLine && before[1].empty())
            return true;
        before[0] = std::move(before[1]);
        before[1] = std::move(line.text);
    }
}

// Takes the console's copy of the report just read, line by line as far
// as it is the same, after the blank line that closes the log's.
void ReportReader::skipConsoleReport()
{
    Line blank = lines_.next();
    if (!blank.terminated || !blank.text.empty()) {
        if (!blank.end)
            lines_.handBack(std::move(blank));
        return;
    }
    for (const std::string& want : held_.recorded()) {
        Line line = lines_.next();
        if (line.text != want) {
            if (!line.end)
                lines_.handBack(std::move(line));
            return;
        }
    }
}

// The next line, which must be `want`.
bool ReportReader::expect(std::string_view want, const std::string& item)
{
    Line line = lines_.next();
    if (!line.terminated || line.text != want)
        return stop(std::move(line), item);
    held_.add(line);
    return true;
}

// A line that is not what the program writes: the file ends there or
// the next run starts there (cut short), or it is damaged (garbled).
bool ReportReader::stop(Line line, const std::string& item)
{
    const bool cut = !line.terminated || line.text.compare(0, 5, " ####") == 0;
    if (cut)
        fail_->what =
            reportStarted_ ? "cut short in the report" : "cut short after the header: no report";
    else
        fail_->what = "garbled " + item;
    fail_->atEnd = !line.terminated;
    fail_->at = std::move(line);
    return false;
}

} // namespace fftlog::reading
