// End-to-end runs of the built programs in scratch folders.  The console and
// the results log are compared byte for byte with what the frame must write:
// the fixed texts, the host texts the program read, the header, the report
// layout and the check lines of the last pass at 1024K, which are computed
// here with the reference transform (both programs must print exactly those).
#include "harness/harness.hpp"
#include "kit/report.hpp"
#include "reference/reference.hpp"
#include "scratch.hpp"
#include "support/logformat.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using testing_support::emulator;
using testing_support::isDateLine;
using testing_support::Outcome;
using testing_support::readFile;
using testing_support::Scratch;
using testing_support::takeLine;
using testing_support::writeFile;

const std::string logName = logformat::logName;
const std::string rule = logformat::rule;

struct ProgramCase {
    const char* name;
    const char* path;
    const char* title;
};

// Test names show the program, not the bytes of the case.
void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

bool emulated() { return !emulator().empty(); }

// Runs argv in folder `cwd` with `input` on standard input (end of file
// after it).
Outcome run(const std::vector<std::string>& argv, const std::string& cwd, const std::string& input)
{
    testing_support::Command c;
    c.argv = argv;
    c.cwd = cwd;
    c.input = input;
    return testing_support::runCommand(c);
}

std::vector<std::string> programArgv(const ProgramCase& c)
{
    return testing_support::programWords(c.path);
}

// The check lines of the third pass at 1024K, from the reference transform
// fed exactly as the sweep feeds it.
struct Checks {
    std::string sp;
    std::string dp;
};

const Checks& expectedChecks()
{
    static const Checks checks = [] {
        harness::bindArrays({reference::cDataSP, reference::cDataSP},
                            {reference::cDataDP, reference::cDataDP});
        const int p = 20;
        const int n = 1 << p;
        const float cycles = static_cast<float>(n) * 0.0625f;
        harness::nSP = n;
        harness::nDP = n;
        reference::bitrev(p, n);
        reference::createExpTableSP(n, -1);
        harness::createRealDataSP(n, cycles);
        reference::fftSP(p, n);
        harness::checkNoiseSP();
        reference::createExpTableDP(n, -1);
        harness::createRealDataDP(n, static_cast<double>(cycles));
        reference::fftDP(p, n);
        harness::checkNoiseDP();
        return Checks{harness::checkSP, harness::checkDP};
    }();
    return checks;
}

// Checks the report at text[pos...] line by line, with the given check
// lines and verdict, and returns it whole (without the closing blank line
// that the frame adds after it).
std::string checkReport(const std::string& text, std::size_t& pos, const Checks& checks,
                        const std::string& verdict)
{
    using namespace logformat;
    const std::size_t start = pos;
    EXPECT_EQ(takeLine(text, pos), std::string(sizeHeading) + "\n");
    EXPECT_EQ(takeLine(text, pos), std::string(precisionHeading) + "\n");
    for (int r = 0; r < harness::sizes; ++r) {
        const std::string line = takeLine(text, pos);
        testing_support::ReportRow row;
        EXPECT_TRUE(testing_support::parseRow(line, row)) << line;
        EXPECT_EQ(row.k, 1 << r);
        for (double v : row.ms)
            EXPECT_GE(v, 0.0) << line;
    }
    EXPECT_EQ(takeLine(text, pos), "\n");
    EXPECT_EQ(takeLine(text, pos), std::string(checkHeading) + "\n");
    EXPECT_EQ(takeLine(text, pos), checkIndent + checks.sp + "\n");
    EXPECT_EQ(takeLine(text, pos), checkIndent + checks.dp + "\n");
    EXPECT_EQ(takeLine(text, pos), "\n");
    const std::string end = takeLine(text, pos);
    const std::size_t prefix = std::strlen(endPrefix);
    EXPECT_EQ(end.substr(0, prefix), endPrefix);
    EXPECT_TRUE(isDateLine(end.substr(end.size() < prefix ? 0 : prefix))) << end;
    EXPECT_EQ(text.substr(pos, verdict.size()), verdict);
    pos = std::min(text.size(), pos + verdict.size());
    return text.substr(start, pos - start);
}

// One run's console, checked against the frame's layout with the given host
// texts, check lines and verdict; returns the log text that the same run
// must have appended.
std::string checkConsole(const std::string& console, const std::string& title,
                         const std::string& cpu, const std::string& version,
                         const Checks& checks = expectedChecks(), const std::string& verdict = "")
{
    using namespace logformat;
    const std::string head = cpuinfoHeading + cpu + "\n" + versionHeading + version + "\n" + "\n" +
                             rule + "\n" + "  " + title;
    EXPECT_EQ(console.substr(0, head.size()), head);
    std::size_t pos = std::min(head.size(), console.size());
    const std::string date = takeLine(console, pos);
    EXPECT_TRUE(isDateLine(date)) << date;
    EXPECT_EQ(takeLine(console, pos), "\n");
    const std::string report = checkReport(console, pos, checks, verdict);
    EXPECT_EQ(takeLine(console, pos), "\n");
    EXPECT_EQ(pos, console.size()) << "unexpected text after the report";

    return rule + "\n" + cpu + " \n" + versionHeading + version + " \n" + "\n" + rule + "\n" +
           "  " + title + date + "\n" + report + "\n";
}

std::string hostFile(const char* path)
{
    std::string text = readFile(path).substr(0, 1024);
    return text;
}

// The "cpu MHz" figures of /proc/cpuinfo may move between two reads.
std::string maskMhz(const std::string& text)
{
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::string line = takeLine(text, pos);
        const std::size_t colon = line.find(": ");
        if (line.compare(0, 7, "cpu MHz") != 0 || colon == std::string::npos) {
            out += line;
            continue;
        }
        std::size_t end = colon + 2;
        while (end < line.size() && (line[end] == '.' || (line[end] >= '0' && line[end] <= '9')))
            ++end;
        out.append(line, 0, colon + 2);
        out += '#';
        out.append(line, end, std::string::npos);
    }
    return out;
}

// The cpuinfo text that the program printed: between the two headings.
std::string printedCpuinfo(const std::string& console)
{
    const std::string open = logformat::cpuinfoHeading;
    const std::string close = std::string("\n") + logformat::versionHeading;
    const std::size_t end = console.find(close, open.size());
    if (console.compare(0, open.size(), open) != 0 || end == std::string::npos)
        return "";
    return console.substr(open.size(), end - open.size());
}

class ProgramTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramTest, TwoRunsAppendTheHeaderAndReportToTheLog)
{
    const ProgramCase& c = GetParam();
    Scratch scratch;
    ASSERT_FALSE(scratch.dir().empty());
    const std::string version = hostFile("/proc/version");

    // Under emulation a run is slow: one full sweep with the exact text
    // comparison proves the target build; the append to an existing log is
    // proven by the host build.
    const int runs = emulated() ? 1 : 2;
    std::string log;
    for (int round = 0; round < runs; ++round) {
        const Outcome r = run(programArgv(c), scratch.dir(), "");
        ASSERT_EQ(r.status, 0);
        const std::string cpu = printedCpuinfo(r.out);
        EXPECT_LE(cpu.size(), 1024u);
        EXPECT_EQ(maskMhz(cpu), maskMhz(hostFile("/proc/cpuinfo")));
        log += checkConsole(r.out, c.title, cpu, version);
        // The second run appends after the first and leaves it as it was.
        EXPECT_EQ(readFile(scratch.path(logName)), log) << "after run " << round + 1;
    }
}

TEST_P(ProgramTest, UnopenableLogPromptsAndExitsWithStatusZero)
{
    if (emulated())
        GTEST_SKIP() << "fault cases run on the host build only";
    const ProgramCase& c = GetParam();
    for (const std::string input : {"", "x\n"}) {
        Scratch scratch;
        ASSERT_EQ(mkdir(scratch.path(logName).c_str(), 0755), 0);
        const Outcome r = run(programArgv(c), scratch.dir(), input);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "Cannot open results file \n\n Press Enter\n");
    }
}

TEST_P(ProgramTest, FullDiskGivesNonZeroStatusAndStillPrintsTheReport)
{
    if (emulated())
        GTEST_SKIP() << "fault cases run on the host build only";
    const ProgramCase& c = GetParam();
    Scratch scratch;
    ASSERT_EQ(symlink("/dev/full", scratch.path(logName).c_str()), 0);
    const Outcome r = run(programArgv(c), scratch.dir(), "");
    EXPECT_EQ(r.status, 1);
    checkConsole(r.out, c.title, printedCpuinfo(r.out), hostFile("/proc/version"));
}

// /proc replaced inside a private mount namespace.  `files` lists what the
// replacement holds: name and content.
struct ProcCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string cpu;     // cpuinfo text the program must print
    std::string version; // version text
};

std::string pattern(std::size_t length, char seed)
{
    std::string s;
    for (std::size_t i = 0; i < length; ++i)
        s += i % 61 == 60 ? '\n'
                          : static_cast<char>('a' + (static_cast<std::size_t>(seed) + i) % 26);
    return s;
}

bool mountNamespaceAvailable()
{
    Scratch scratch;
    const Outcome r = run({"unshare", "-m", "sh", "-c", "mount -t tmpfs tmpfs /proc && echo ok"},
                          scratch.dir(), "");
    return r.status == 0 && r.out == "ok\n";
}

TEST_P(ProgramTest, ProcFilesMissingEmptyOrLong)
{
    if (emulated())
        GTEST_SKIP() << "fault cases run on the host build only";
#ifdef __SANITIZE_ADDRESS__
    // The sanitizer runtime reads its options and the threads to scan from
    // /proc: without it the leak check at exit fails whatever the program did.
    GTEST_SKIP() << "sanitizer build: the /proc fault cases run in the release suite";
#endif
    if (!mountNamespaceAvailable())
        GTEST_SKIP() << "cannot mount over /proc in a private mount namespace here "
                        "(needs root or user namespaces): /proc fault cases not run";
    const ProgramCase& c = GetParam();
    const std::string longCpu = pattern(3000, 'c');
    const std::string longVersion = pattern(1500, 'v');
    const std::vector<ProcCase> cases = {
        {"missing", {}, " Cannot open /proc/cpuinfo\n", ""},
        {"cpuinfo only", {{"cpuinfo", "cpu text\n"}}, "cpu text\n", " Cannot open /proc/version\n"},
        {"empty",
         {{"cpuinfo", ""}, {"version", ""}},
         " No data read from /proc/cpuinfo\n",
         " No data read from /proc/version\n"},
        {"long",
         {{"cpuinfo", longCpu}, {"version", longVersion}},
         longCpu.substr(0, 1024),
         longVersion.substr(0, 1024)},
    };
    for (const ProcCase& pc : cases) {
        SCOPED_TRACE(pc.name);
        Scratch scratch;
        const std::string fake = scratch.dir() + "/fake";
        ASSERT_EQ(mkdir(fake.c_str(), 0755), 0);
        for (const auto& [file, content] : pc.files)
            writeFile(fake + "/" + file, content);
        std::vector<std::string> argv = {
            "unshare",
            "-m",
            "sh",
            "-c",
            "mount -t tmpfs tmpfs /proc && for f in \"$1\"/*; do [ -e \"$f\" ] && cp \"$f\" "
            "/proc/; done; exec \"$2\"",
            "sh",
            fake,
            c.path};
        const Outcome r = run(argv, scratch.dir(), "");
        EXPECT_EQ(r.status, 0);
        const std::string log = checkConsole(r.out, c.title, pc.cpu, pc.version);
        EXPECT_EQ(readFile(scratch.path(logName)), log);
    }
}

// A transform wrong in one pass at one size: the report and its check lines
// as usual, then the verdict line naming that size, precision and pass on
// the console and in the log, and the exit status of a wrong result.
TEST(Verdict, AWrongPassIsNamedOnTheConsoleAndInTheLog)
{
    Scratch scratch;
    ASSERT_FALSE(scratch.dir().empty());
    const Outcome r = run(testing_support::programWords(FFTBENCH_WRONGBENCH), scratch.dir(), "");
    EXPECT_EQ(r.status, harness::statusWrongResult);
    char verdict[160];
    std::snprintf(verdict, sizeof verdict, logformat::verdictFormat, 16, "SP", 2, 0.25, 0.0, 0.0);
    const Checks exact{" SP   1.000000e+00  0.000000e+00  0.000000e+00",
                       " DP   1.000000e+00  0.000000e+00  0.000000e+00"};
    const std::string log = checkConsole(r.out, logformat::basebenchTitle, printedCpuinfo(r.out),
                                         hostFile("/proc/version"), exact, verdict);
    EXPECT_EQ(readFile(scratch.path(logName)), log);
}

const ProgramCase programs[] = {
    {"basebench", FFTBENCH_BASEBENCH, logformat::basebenchTitle},
#ifdef FFTBENCH_BLOCKBENCH
    {"blockbench", FFTBENCH_BLOCKBENCH, logformat::blockbenchTitle},
#endif
};

INSTANTIATE_TEST_SUITE_P(Programs, ProgramTest, ::testing::ValuesIn(programs),
                         [](const ::testing::TestParamInfo<ProgramCase>& tested) {
                             return std::string(tested.param.name);
                         });

} // namespace
