// The fftlog program: its command line, exit statuses and messages.
#include "fftlog/chart.hpp"
#include "fftlog/logparse.hpp"
#include "fftlog/report.hpp"
#include "fftlog/runset.hpp"
#include "fftlog_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace fftlog_test;

// ------------------------------------------------------------ command line

struct CliCase {
    const char* name;
    std::vector<std::string> args;
    const char* log; // content of FFT-tests.txt, or nullptr for none
    int status;
    std::size_t outLines;
    std::size_t errLines;
    const char* errHas;
};

TEST(FftlogCli, StatusOutputAndErrors)
{
    const std::string good = runText(0) + runText(1);
    const std::string oneBad = runText(0) + headerOnly(runText(1));
    const std::string noneComplete = headerOnly(runText(0));
    const std::vector<CliCase> cases = {
        {"default file", {}, good.c_str(), 0, 5, 0, ""},
        {"named file", {"FFT-tests.txt"}, good.c_str(), 0, 5, 0, ""},
        {"csv", {"--csv"}, good.c_str(), 0, 1 + 2 * 66, 0, ""},
        {"missing file", {"nothere.txt"}, nullptr, 1, 0, 1, "nothere.txt"},
        {"missing default file", {}, nullptr, 1, 0, 1, "FFT-tests.txt"},
        {"folder", {"."}, nullptr, 1, 0, 1, "cannot read"},
        {"empty file", {}, "", 1, 0, 1, "no complete run"},
        {"no complete run", {}, noneComplete.c_str(), 1, 0, 2, "no complete run"},
        {"a damaged run beside a good one", {}, oneBad.c_str(), 0, 4, 1, "run 2: cut short"},
        {"unknown option", {"--bogus"}, good.c_str(), 2, 0, 2, "--bogus"},
        {"two files, one missing", {"FFT-tests.txt", "b"}, good.c_str(), 1, 0, 1, "cannot read b"},
        {"--svg without a file", {"--svg"}, good.c_str(), 2, 0, 2, "--svg"},
        {"svg into a missing folder",
         {"--svg", "no/such/dir.svg"},
         good.c_str(),
         1,
         5,
         1,
         "no/such/dir.svg"},
    };
    for (const CliCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch scratch;
        if (c.log != nullptr)
            writeFile(scratch.path("FFT-tests.txt"), c.log);
        std::vector<std::string> argv = {FFTLOG_EXE};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const Outcome r = run(scratch.dir(), argv);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(lines(r.out).size(), c.outLines) << r.out;
        EXPECT_EQ(lines(r.err).size(), c.errLines) << r.err;
        EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
    }
}

// Output that cannot be written: every write and the final flush are checked.
TEST(FftlogCli, FailuresToWrite)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* stdoutPath; // nullptr: a pipe
        bool closeStdout;
        int status;
        const char* err;
    };
    const std::string full = "fftlog: cannot write standard output: No space left on device\n";
    const std::string closed = "fftlog: cannot write standard output: Bad file descriptor\n";
    const std::vector<Case> cases = {
        {"table to a full disk (the flush fails)", {}, "/dev/full", false, 1, full.c_str()},
        {"CSV to a full disk (a write fails)", {"--csv"}, "/dev/full", false, 1, full.c_str()},
        {"table to a closed stdout", {}, nullptr, true, 1, closed.c_str()},
        {"CSV to a closed stdout", {"--csv"}, nullptr, true, 1, closed.c_str()},
        {"chart to a full disk",
         {"--svg", "/dev/full"},
         "/dev/null",
         false,
         1,
         "fftlog: cannot write /dev/full: No space left on device\n"},
        {"chart with an empty name", {"--svg", ""}, "/dev/null", false, 2, "file name is empty"},
    };
    Scratch scratch;
    writeFile(scratch.path("FFT-tests.txt"), runText(0) + runText(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {FFTLOG_EXE};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const Outcome r =
            run(scratch.dir(), argv, Where::target, [&](testing_support::Command& cmd) {
                if (c.stdoutPath != nullptr)
                    cmd.stdoutPath = c.stdoutPath;
                cmd.closeStdout = c.closeStdout;
            });
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(lines(r.err).size(), c.status == 2 ? 2u : 1u) << r.err; // CLI11 adds a hint
    }
    // Nothing was written into the log.
    EXPECT_EQ(readFile(scratch.path("FFT-tests.txt")), runText(0) + runText(1));
}

// Memory that runs out is a message and status 1, not an abort.  (Not under
// an emulator or AddressSanitizer, which need more address space than the
// limit leaves.)
TEST(FftlogCli, OutOfMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    FFTBENCH_SKIP(testing_support::Lack::build, "AddressSanitizer needs the address space");
#else
    if (!testing_support::emulator().empty())
        FFTBENCH_SKIP(testing_support::Lack::build, "the emulator needs the address space");
    Scratch scratch;
    // The chart keeps every run: 60000 runs need far more than 64 MiB.
    writeFile(scratch.path("FFT-tests.txt"), sample::logOf(60000));
    const Outcome r = run(scratch.dir(), {FFTLOG_EXE, "--svg", "chart.svg"}, Where::target,
                          [](testing_support::Command& cmd) {
                              cmd.stdoutPath = "/dev/null";
                              cmd.memoryLimit = std::size_t{64} << 20;
                          });
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "fftlog: out of memory\n");
#endif
}

TEST(FftlogCli, HelpAndChart)
{
    Scratch scratch;
    const Outcome help = run(scratch.dir(), {FFTLOG_EXE, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--csv"), std::string::npos);
    EXPECT_NE(help.out.find("--svg"), std::string::npos);

    writeFile(scratch.path("FFT-tests.txt"), runText(0) + runText(1));
    const Outcome chart = run(scratch.dir(), {FFTLOG_EXE, "--csv", "--svg", "chart.svg"});
    EXPECT_EQ(chart.status, 0);
    EXPECT_EQ(lines(chart.out).size(), 1u + 2 * 66);
    EXPECT_EQ(readFile(scratch.path("chart.svg")),
              fftlog::formatSvg(fftlog::runSetOf(fftlog::parseLog(runText(0) + runText(1))),
                                "FFT-tests.txt"));
}

} // namespace
