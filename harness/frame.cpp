// The program frame: results log, host details, header, sweep, report.
#include "harness/conditions.hpp"
#include "harness/harness.hpp"
#include "harness/logfile.hpp"
#include "support/logformat.hpp"
#include "support/support.hpp"

#include <cstdio>

namespace harness {

using logformat::rule;

void writeHeader(std::FILE* out, Copy copy, const char* title)
{
    const char* trailer = copy == Copy::log ? " " : "";
    if (copy == Copy::log)
        std::fprintf(out, "%s\n", rule);
    else
        std::fprintf(out, "%s", logformat::cpuinfoHeading);
    std::fprintf(out, "%.*s%s\n", support::detailsLength(0), support::detailsText(0), trailer);
    std::fprintf(out, "%s", logformat::versionHeading);
    std::fprintf(out, "%.*s%s\n", support::detailsLength(1), support::detailsText(1), trailer);
    std::fprintf(out, "\n%s\n", rule);
    std::fprintf(out, logformat::headerFormat, title, support::timeday);
}

namespace {

// The report, then the verdict and the conditions that can have moved the
// times (both empty after a correct, steady run), to the log first: a
// console that fails or stalls (a pager quit or not read) never costs the
// log its report.  `console` is null where it gets no copy.
void writeReport(std::FILE* log, std::FILE* console, Output& logOutput, Output& consoleOutput)
{
    std::fprintf(log, "%s%s%s\n", resultchars, verdictchars, conditionchars);
    logOutput.flush("write the report");
    if (console != nullptr)
        std::fprintf(console, "%s%s%s\n", resultchars, verdictchars, conditionchars);
    consoleOutput.flush("write the report");
}

// Where the results log cannot be opened: the prompt, and a key to end.
void promptUnopened()
{
    std::printf("Cannot open results file \n\n");
    std::printf(" Press Enter\n");
    std::fflush(stdout);
    std::getchar();
}

// The line on stderr after a run with a check outside the limits.
void sayWrongResults(const Program& program)
{
    if (verdictLines > 0)
        std::fprintf(messages(),
                     "%s: wrong results: %d size%s and precision%s with a check outside the "
                     "limits, named after the report\n",
                     program.name, verdictLines, verdictLines == 1 ? "" : "s",
                     verdictLines == 1 ? "" : "s");
}

// The status of a finished run: a wrong result outranks an output that
// failed.
int endStatus(bool written)
{
    if (verdictLines > 0)
        return statusWrongResult;
    return written ? statusOk : statusWriteFailed;
}

} // namespace

int frame(const Program& program, const char* cpuinfoPath, const char* versionPath)
{
    if (!guardStandardStreams(program.name))
        return statusLogUnopened;
    ignoreWriteSignals();

    char title[80] = {};
    std::snprintf(title, sizeof title, "%s", program.title);

    std::FILE* log = openLog(program.name, logformat::logName);
    if (log == nullptr) {
        promptUnopened();
        return statusLogUnopened;
    }
    // The sweep starts once this run has the log to itself: runs in one
    // folder neither mix their texts in the log nor time each other.
    const bool locked = lockLog(program.name, log, logformat::logName);
    // Standard output that is the log itself gets no console copy: the log's
    // text alone, once.
    const bool consoleCopy = !stdoutIsLog(program.name, log, logformat::logName);
    Output logOutput(program.name, logformat::logName, log, Output::Report::atOnce);
    Output console(program.name, "standard output", stdout, Output::Report::atEnd);

    support::getDetails(cpuinfoPath, versionPath);
    support::local_time();
    writeHeader(log, Copy::log, title);
    if (consoleCopy)
        writeHeader(stdout, Copy::console, title);

    // The header is out before the silent sweep starts; a run stopped during
    // the sweep leaves it in the log.
    logOutput.flush("write the header");
    console.flush("write the header");

    runIt(program);

    writeReport(log, consoleCopy ? stdout : nullptr, logOutput, console);

    // A log or console that could not be written (a full disk) must not
    // look like a good run; a wrong result outranks that.  Every line for
    // stderr is out before the log is closed (stderr may be the log).
    console.finish();
    pointToConditions(program.name);
    sayWrongResults(program);
    logOutput.close();
    return endStatus(locked && !logOutput.failed() && !console.failed());
}

} // namespace harness
