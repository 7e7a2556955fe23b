// The program frame: results log, host details, header, sweep, report.
#include "harness/conditions.hpp"
#include "harness/harness.hpp"
#include "harness/logfile.hpp"
#include "support/cpucheck.hpp"
#include "support/logformat.hpp"
#include "support/support.hpp"

#include <cstdio>

namespace harness {

using logformat::rule;

int frame(const Program& program, const char* cpuinfoPath, const char* versionPath)
{
    if (!guardStandardStreams(program.name))
        return statusLogUnopened;
    ignoreWriteSignals();
    if (!support::checkProcessor(program.name))
        return statusNoProcessor;

    char title[80] = {};
    std::snprintf(title, sizeof title, "%s", program.title);

    std::FILE* log = openLog(program.name, logformat::logName);
    if (log == nullptr) {
        std::printf("Cannot open results file \n\n");
        std::printf(" Press Enter\n");
        std::fflush(stdout);
        std::getchar();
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
    const int cpuLength = support::detailsLength(0);
    const char* cpu = support::detailsText(0);
    const int versionLength = support::detailsLength(1);
    const char* version = support::detailsText(1);

    std::fprintf(log, "%s\n", rule);

    if (consoleCopy) {
        std::printf("%s", logformat::cpuinfoHeading);
        std::printf("%.*s\n", cpuLength, cpu);
        std::printf("%s", logformat::versionHeading);
        std::printf("%.*s\n", versionLength, version);
    }

    std::fprintf(log, "%.*s \n", cpuLength, cpu);
    std::fprintf(log, "%s", logformat::versionHeading);
    std::fprintf(log, "%.*s \n", versionLength, version);

    if (consoleCopy) {
        std::printf("\n");
        std::printf("%s\n", rule);
        std::printf(logformat::headerFormat, title, support::timeday);
    }

    std::fprintf(log, "\n");
    std::fprintf(log, "%s\n", rule);
    std::fprintf(log, logformat::headerFormat, title, support::timeday);

    // The header is out before the silent sweep starts; a run stopped during
    // the sweep leaves it in the log.
    logOutput.flush("write the header");
    console.flush("write the header");

    runIt(program);

    // The log first: a console that fails or stalls (a pager quit or not
    // read) never costs the log its report.  After the report, the verdict
    // and the conditions that can have moved the times: both empty after a
    // correct, steady run.
    std::fprintf(log, "%s%s%s\n", resultchars, verdictchars, conditionchars);
    logOutput.flush("write the report");
    if (consoleCopy)
        std::printf("%s%s%s\n", resultchars, verdictchars, conditionchars);
    console.flush("write the report");

    // A log or console that could not be written (a full disk) must not
    // look like a good run; a wrong result outranks that.  Every line for
    // stderr is out before the log is closed (stderr may be the log).
    console.finish();
    pointToConditions(program.name);
    if (verdictLines > 0)
        std::fprintf(messages(),
                     "%s: wrong results: %d size%s and precision%s with a check outside the "
                     "limits, named after the report\n",
                     program.name, verdictLines, verdictLines == 1 ? "" : "s",
                     verdictLines == 1 ? "" : "s");
    logOutput.close();
    if (verdictLines > 0)
        return statusWrongResult;
    return !locked || logOutput.failed() || console.failed() ? statusWriteFailed : statusOk;
}

} // namespace harness
