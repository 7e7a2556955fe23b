// End-to-end runs of the built programs: the console and the results log
// compared byte for byte with what the frame must write (runs.hpp); both
// programs must print exactly the same check lines.  The frame's reading of
// the host texts, and the verdict of a wrong pass, on the stand-ins.
#include "kit/mounts.hpp"
#include "kit/skip.hpp"
#include "runs.hpp"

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

using namespace testing_support;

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

// The run of each program that the test session made: its console and the
// log it wrote, byte for byte what the frame must write; the host texts are
// this machine's.  (That a run appends to an earlier log and leaves it as it
// was is the frame's, shown by the hostile cases.)
class ProgramRun : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramRun, ConsoleAndLogHoldTheHeaderAndReport)
{
    const ProgramCase& c = GetParam();
    const MadeRun r = madeRun(c.name);
    ASSERT_TRUE(r.found) << noRun(c.name);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(besideConditionsPointer(r.err, c.name), "");
    const std::string cpu = printedCpuinfo(r.console);
    EXPECT_LE(cpu.size(), 1024u);
    EXPECT_EQ(maskMhz(cpu), maskMhz(hostFile("/proc/cpuinfo")));
    EXPECT_EQ(r.log, checkConsole(r.console, c.title, cpu, hostFile("/proc/version")));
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

// The frame's reading of the host texts: standinbench, the frame with a
// sweep that costs no transform.
TEST(ProcFiles, MissingEmptyOrLong)
{
    if (emulated())
        FFTBENCH_SKIP(Lack::build, "fault cases run on the host build only");
#ifdef __SANITIZE_ADDRESS__
    // The sanitizer runtime reads its options and the threads to scan from
    // /proc: without it the leak check at exit fails whatever the program did.
    FFTBENCH_SKIP(Lack::build, "sanitizer build: the /proc fault cases run in the release suite");
#endif
    bool unchanged = false;
    if (!mountNamespaceAvailable("/proc", unchanged))
        FFTBENCH_SKIP(Lack::privilege,
                      "cannot mount over /proc in a private mount namespace here (needs root, or "
                      "user namespaces outside a chroot): /proc fault cases not run");
    const ProgramCase& c = standIn;
    const std::string longCpu = pattern(3000, 'c');
    const std::string longVersion = pattern(1500, 'v');
    const std::vector<ProcCase> cases = {
        {"missing", {}, " Cannot open /proc/cpuinfo\n", " Cannot open /proc/version\n"},
        {"version only",
         {{"version", "version text\n"}},
         " Cannot open /proc/cpuinfo\n",
         "version text\n"},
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
        const std::vector<std::string> argv = privateMounts(
            "/proc",
            {"sh", "-c",
             "mount -t tmpfs tmpfs /proc && for f in \"$1\"/*; do [ -e \"$f\" ] && cp \"$f\" "
             "/proc/; done; exec \"$2\"",
             "sh", fake, c.path},
            unchanged);
        const Outcome r = run(argv, scratch.dir(), "");
        EXPECT_EQ(r.status, 0);
        const std::string log = checkConsole(r.out, c.title, pc.cpu, pc.version, checksOf(c));
        EXPECT_EQ(readFile(scratch.path(logName)), log);
    }
}

// A transform wrong in one pass at one size: the report and its check lines
// as usual, then the verdict line naming that size, precision and pass on
// the console and in the log, and the exit status of a wrong result.
TEST(Verdict, AWrongPassIsNamedOnTheConsoleAndInTheLog)
{
    const MadeRun r = madeRun("wrongbench");
    ASSERT_TRUE(r.found) << noRun("wrongbench");
    EXPECT_EQ(r.status, harness::statusWrongResult);
    EXPECT_EQ(besideConditionsPointer(r.err, "wrongbench"),
              "wrongbench: wrong results: 1 size and precision with a check outside the "
              "limits, named after the report\n");
    const std::string log =
        checkConsole(r.console, logformat::basebenchTitle, printedCpuinfo(r.console),
                     hostFile("/proc/version"), exactChecks, wrongBenchVerdict());
    EXPECT_EQ(r.log, log);
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramRun, ::testing::ValuesIn(programs),
                         [](const ::testing::TestParamInfo<ProgramCase>& tested) {
                             return std::string(tested.param.name);
                         });

} // namespace
