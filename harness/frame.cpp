// The program frame: results log, host details, header, sweep, report.
#include "harness/harness.hpp"
#include "support/logformat.hpp"
#include "support/support.hpp"

#include <cstdio>

namespace harness {

using logformat::rule;

int frame(const Program& program, const char* cpuinfoPath, const char* versionPath)
{
    char title[80] = {};
    std::snprintf(title, sizeof title, "%s", program.title);

    std::FILE* log = std::fopen(logformat::logName, "a+");
    if (log == nullptr) {
        std::printf("Cannot open results file \n\n");
        std::printf(" Press Enter\n");
        std::fflush(stdout);
        std::getchar();
        return 0;
    }

    support::getDetails(cpuinfoPath, versionPath);
    support::local_time();
    const int cpuLength = support::detailsLength(0);
    const char* cpu = support::detailsText(0);
    const int versionLength = support::detailsLength(1);
    const char* version = support::detailsText(1);

    std::fprintf(log, "%s\n", rule);

    std::printf("%s", logformat::cpuinfoHeading);
    std::printf("%.*s\n", cpuLength, cpu);
    std::printf("%s", logformat::versionHeading);
    std::printf("%.*s\n", versionLength, version);

    std::fprintf(log, "%.*s \n", cpuLength, cpu);
    std::fprintf(log, "%s", logformat::versionHeading);
    std::fprintf(log, "%.*s \n", versionLength, version);

    std::printf("\n");
    std::printf("%s\n", rule);
    std::printf(logformat::headerFormat, title, support::timeday);

    std::fprintf(log, "\n");
    std::fprintf(log, "%s\n", rule);
    std::fprintf(log, logformat::headerFormat, title, support::timeday);

    // The header is out before the silent sweep starts; a run stopped during
    // the sweep leaves it in the log.
    std::fflush(stdout);
    std::fflush(log);

    runIt(program);

    // After the report, the verdict: empty after a correct run.
    std::printf("%s%s\n", resultchars, verdictchars);
    std::fprintf(log, "%s%s\n", resultchars, verdictchars);
    std::fflush(stdout);

    // A log that could not be written (a full disk) must not look like a
    // good run: any write error or a failed close gives status 1.
    const bool writeFailed = std::ferror(log) != 0;
    const bool closeFailed = std::fclose(log) != 0;
    if (verdictLines > 0)
        return statusWrongResult;
    return writeFailed || closeFailed ? statusWriteFailed : statusOk;
}

} // namespace harness
