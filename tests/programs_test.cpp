// End-to-end runs of the built programs in scratch folders.  The console and
// the results log are compared byte for byte with what the frame must write:
// the fixed texts, the host texts the program read, the header, the report
// layout and the check lines of the last pass at 1024K, which are computed
// here with the reference transform (both programs must print exactly those).
#include "harness/harness.hpp"
#include "reference/reference.hpp"
#include "scratch.hpp"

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
using testing_support::Outcome;
using testing_support::readFile;
using testing_support::Scratch;
using testing_support::writeFile;

const std::string logName = "FFT-tests.txt";

const std::string rule = " ###################################################\n";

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
    std::vector<std::string> argv = emulator();
    argv.emplace_back(c.path);
    return argv;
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

// An asctime date of a four-digit year: "Www Mmm dd hh:mm:ss yyyy\n".
// (Matched by hand: std::regex trips g++ 12's warnings in sanitizer builds.)
bool isDateLine(const std::string& line)
{
    const std::string shape = "Aaa Aaa _9 99:99:99 9999\n";
    if (line.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const char c = line[i];
        const bool digit = c >= '0' && c <= '9';
        bool ok = false;
        switch (shape[i]) {
        case 'A':
            ok = c >= 'A' && c <= 'Z';
            break;
        case 'a':
            ok = c >= 'a' && c <= 'z';
            break;
        case '9':
            ok = digit;
            break;
        case '_':
            ok = digit || c == ' ';
            break;
        default:
            ok = c == shape[i];
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

// Takes a line (with its newline) from text at pos.
std::string takeLine(const std::string& text, std::size_t& pos)
{
    const std::size_t end = text.find('\n', pos);
    const std::size_t stop = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(pos, stop - pos);
    pos = stop;
    return line;
}

// Checks the report at text[pos...] line by line and returns it whole
// (without the newline the frame adds after it).
std::string checkReport(const std::string& text, std::size_t& pos)
{
    const std::size_t start = pos;
    EXPECT_EQ(takeLine(text, pos), "  Size                     milliseconds\n");
    EXPECT_EQ(takeLine(text, pos), "    K     Single Precision              Double Precision\n");
    for (int r = 0; r < 11; ++r) {
        const std::string line = takeLine(text, pos);
        int k = 0;
        double t[6] = {};
        EXPECT_EQ(std::sscanf(line.c_str(), "%d%lf%lf%lf%lf%lf%lf", &k, t, t + 1, t + 2, t + 3,
                              t + 4, t + 5),
                  7)
            << line;
        char again[128];
        std::snprintf(again, sizeof again, "%5d%10.3f%10.3f%10.3f%10.3f%10.3f%10.3f\n", k, t[0],
                      t[1], t[2], t[3], t[4], t[5]);
        EXPECT_EQ(line, again);
        EXPECT_EQ(k, 1 << r);
        for (double v : t)
            EXPECT_GE(v, 0.0) << line;
    }
    EXPECT_EQ(takeLine(text, pos), "\n");
    EXPECT_EQ(takeLine(text, pos), "        1024 Square Check Maximum Noise Average Noise\n");
    EXPECT_EQ(takeLine(text, pos), "       " + expectedChecks().sp + "\n");
    EXPECT_EQ(takeLine(text, pos), "       " + expectedChecks().dp + "\n");
    EXPECT_EQ(takeLine(text, pos), "\n");
    const std::string end = takeLine(text, pos);
    EXPECT_EQ(end.substr(0, 22), "               End at ");
    EXPECT_TRUE(isDateLine(end.substr(end.size() < 22 ? 0 : 22))) << end;
    return text.substr(start, pos - start);
}

// One run's console, checked against the frame's layout with the given host
// texts; returns the log text that the same run must have appended.
std::string checkConsole(const std::string& console, const std::string& title,
                         const std::string& cpu, const std::string& version)
{
    const std::string head = "\nFrom File /proc/cpuinfo\n" + cpu + "\n" +
                             "\nFrom File /proc/version\n" + version + "\n" + "\n" + rule + "\n" +
                             "  " + title;
    EXPECT_EQ(console.substr(0, head.size()), head);
    std::size_t pos = std::min(head.size(), console.size());
    const std::string date = takeLine(console, pos);
    EXPECT_TRUE(isDateLine(date)) << date;
    EXPECT_EQ(takeLine(console, pos), "\n");
    const std::string report = checkReport(console, pos);
    EXPECT_EQ(takeLine(console, pos), "\n");
    EXPECT_EQ(pos, console.size()) << "unexpected text after the report";

    return rule + "\n" + cpu + " \n" + "\nFrom File /proc/version\n" + version + " \n" + "\n" +
           rule + "\n" + "  " + title + date + "\n" + report + "\n";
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
    const std::string open = "\nFrom File /proc/cpuinfo\n";
    const std::string close = "\n\nFrom File /proc/version\n";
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

const ProgramCase programs[] = {
    {"basebench", FFTBENCH_BASEBENCH, " Velk FFT 32 Bit Benchmark Version 1.0 "},
#ifdef FFTBENCH_BLOCKBENCH
    {"blockbench", FFTBENCH_BLOCKBENCH, " Velk FFT 32 Bit Benchmark Version 3c.0 "},
#endif
};

INSTANTIATE_TEST_SUITE_P(Programs, ProgramTest, ::testing::ValuesIn(programs),
                         [](const ::testing::TestParamInfo<ProgramCase>& tested) {
                             return std::string(tested.param.name);
                         });

} // namespace
