// The fftlog program: its command line, exit statuses and messages.
#include "fftlog/chart/charts.hpp"
#include "fftlog/read/reader.hpp"
#include "fftlog/runset.hpp"
#include "fftlog/write/chartfile.hpp"
#include "fftlog/write/columns.hpp"
#include "fftlog/write/formats.hpp"
#include "fftlog/write/html.hpp"
#include "fftlog_fixture.hpp"
#include "kit/skip.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace fftlog_test;

// ------------------------------------------------------------ command line

// What a case finds in its folder: files by name, and links to them.
struct Prepared {
    std::vector<std::pair<std::string, std::string>> files;          // name, text
    std::vector<std::pair<std::string, std::string>> hardLinks = {}; // name, to
    std::vector<std::pair<std::string, std::string>> symlinks = {};  // name, to
    bool lockLog = false; // FFT-tests.txt locked as a running benchmark locks it
    // Makes what the fields above cannot (owners, modes); false where it
    // cannot be made here (it needs root).
    bool (*more)(const std::string& dir) = nullptr;
    bool asNobody = false;            // fftlog runs as nobody (the test runs as root)
    const char* stdoutFile = nullptr; // standard output goes to this file of the folder
    long long openFiles = -1;         // when set, fftlog's limit on open files (ulimit -n)
    const char* stderrFile = nullptr; // standard error goes to this file of the folder
};

enum class Out { lines, json }; // stdout: a count of lines, or one closed JSON document

struct CliCase {
    const char* name;
    std::vector<std::string> args;
    Prepared prepared;
    int status;
    std::size_t outLines; // Out::json: the runs in the document
    std::size_t errLines;
    std::string errHas;
    Out out = Out::lines;
    void (*check)(const std::string& dir) = nullptr; // what else must hold afterwards
};

// --- the chart's target: what the cases below make and check
bool asRoot() { return geteuid() == 0; }
std::string at(const std::string& dir, const char* name) { return dir + "/" + name; }
mode_t modeOf(const std::string& path)
{
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}
uid_t ownerOf(const std::string& path)
{
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_uid;
}
constexpr uid_t nobody = 65534;
const std::string longName = std::string(250, 'c') + ".svg"; // 254 characters
bool privateChart(const std::string& dir) { return chmod(at(dir, "chart.svg").c_str(), 0600) == 0; }
bool nobodysChart(const std::string& dir)
{
    return asRoot() && chown(at(dir, "chart.svg").c_str(), nobody, nobody) == 0 &&
           chmod(at(dir, "chart.svg").c_str(), 0640) == 0;
}
// The folder open to nobody, who runs fftlog over root's chart.
bool rootsChartForNobody(const std::string& dir)
{
    return asRoot() && chmod(dir.c_str(), 0777) == 0;
}
// Another user's link in a sticky folder (as /tmp), to root's XML file in a
// private folder.
bool linkPlantedInASharedFolder(const std::string& dir)
{
    if (!asRoot() || chmod(dir.c_str(), 01777) != 0 || mkdir(at(dir, "private").c_str(), 0700) != 0)
        return false;
    writeFile(at(dir, "private/pom.svg"), "<?xml version=\"1.0\"?>\n<svg/>\n");
    return symlink("private/pom.svg", at(dir, "link.svg").c_str()) == 0 &&
           lchown(at(dir, "link.svg").c_str(), nobody, nobody) == 0;
}
void keepsMode600(const std::string& dir) { EXPECT_EQ(modeOf(at(dir, "chart.svg")), 0600u); }
void keepsNobodysOwner(const std::string& dir)
{
    EXPECT_EQ(ownerOf(at(dir, "chart.svg")), nobody);
    EXPECT_EQ(modeOf(at(dir, "chart.svg")), 0640u);
}
void keepsRootsChart(const std::string& dir) { EXPECT_EQ(ownerOf(at(dir, "chart.svg")), 0u); }
void madeTheLinksTarget(const std::string& dir)
{
    EXPECT_EQ(readFile(at(dir, "target.svg")).rfind("<?xml", 0), 0u);
}
void leftThePrivateFile(const std::string& dir)
{
    EXPECT_EQ(readFile(at(dir, "private/pom.svg")), "<?xml version=\"1.0\"?>\n<svg/>\n");
}
void madeTheLongName(const std::string& dir)
{
    EXPECT_EQ(readFile(at(dir, longName.c_str())).rfind("<?xml", 0), 0u);
}
void madeNoOutput(const std::string& dir)
{
    EXPECT_FALSE(std::filesystem::exists(at(dir, "out.svg")));
    EXPECT_EQ(readFile(at(dir, "err.txt")).find("<"), std::string::npos);
}

// One case of the table left out: a skip's reason, or in CI a failure.
void leftOut(const char* name, const char* why)
{
    if (testing_support::skipFails(testing_support::Lack::privilege))
        ADD_FAILURE() << name << ": " << why << " (FFTBENCH_CI is set: CI must run this case)";
    else
        std::fprintf(stderr, "%s: left out, %s\n", name, why);
}

// The command's failures: each case prepares a folder, runs fftlog there, and
// checks its status, stderr and the shape of stdout; every file prepared is
// as it was afterwards unless the case names the chart it writes, and no
// temporary file is left behind.
TEST(FftlogCli, StatusOutputAndErrors)
{
    const std::string good = runText(0) + runText(1);
    const std::string oneBad = runText(0) + headerOnly(runText(1));
    const std::string midBad = runText(0) + headerOnly(runText(1)) + runText(2);
    const std::string noneComplete = headerOnly(runText(0));
    const std::string oldChart = "<?xml version=\"1.0\"?>\n<svg/>\n";
    const std::string oldPage = std::string(fftlog::htmlPageStart) + "\n<html></html>\n";
    const std::size_t table = 5;                             // two runs
    const std::size_t csv = 1 + 2 * logformat::passesPerRun; // two runs
    const std::string log = logformat::logName;
    const Prepared theLog{{{log, good}}};
    // More logs than files may be open at once.
    Prepared manyLogs{{}, {}, {}, false, nullptr, false, nullptr, 16};
    std::vector<std::string> manyNames = {"--csv"};
    for (int k = 0; k < 40; ++k) {
        manyNames.push_back("log" + std::to_string(k) + ".txt");
        manyLogs.files.emplace_back(manyNames.back(), runText(k));
    }
    const std::vector<CliCase> cases = {
        {"default file", {}, theLog, 0, table, 0, ""},
        {"named file", {log}, theLog, 0, table, 0, ""},
        {"csv", {"--csv"}, theLog, 0, csv, 0, ""},
        {"markdown", {"--markdown"}, theLog, 0, table + 1, 0, ""}, // a blank line before the
                                                                   // machines
        {"one format only", {"--csv", "--markdown"}, theLog, 2, 0, 2, "excludes"},
        {"missing file", {"nothere.txt"}, {}, 1, 0, 1, "nothere.txt"},
        {"missing default file", {}, {}, 1, 0, 1, log.c_str()},
        {"folder", {"."}, {}, 1, 0, 1, "cannot read .: Is a directory"},
        {"empty file", {}, {{{log, ""}}}, 1, 0, 1, "no complete run"},
        {"json, an empty file", {"--json"}, {{{log, ""}}}, 1, 0, 1, "no complete run", Out::json},
        {"40 logs, 16 open files", manyNames, manyLogs, 0, 1 + 40 * logformat::passesPerRun, 0, ""},
        {"no complete run", {}, {{{log, noneComplete}}}, 1, 0, 2, "no complete run"},
        // The formats for benchmarking tools are one document each: written
        // all the same, empty ("{}", "[]").
        {"bmf, no complete run", {"--bmf"}, {{{log, noneComplete}}}, 1, 1, 2, "no complete run"},
        {"github-action-benchmark, no complete run",
         {"--github-action-benchmark"},
         {{{log, noneComplete}}},
         1,
         1,
         2,
         "no complete run"},
        {"a damaged run beside a good one", {}, {{{log, oneBad}}}, 0, 4, 1, "run 2: cut short"},
        {"unknown option", {"--bogus"}, theLog, 2, 0, 2, "--bogus"},
        // Every log is opened before anything is written.
        {"two files, one missing", {log, "b"}, theLog, 1, 0, 1, "cannot read b"},
        {"json, one file missing", {"--json", log, "b"}, theLog, 1, 0, 1, "cannot read b"},
        {"csv, one file missing", {"--csv", log, "b"}, theLog, 1, 0, 1, "cannot read b"},
        // A read error after the start: what was read goes out whole.
        {"json, a read error",
         {"--json", log, "/proc/self/mem"},
         theLog,
         1,
         2,
         1,
         "fftlog: cannot read /proc/self/mem: ",
         Out::json},
        {"csv, a read error",
         {"--csv", log, "/proc/self/mem"},
         theLog,
         1,
         csv,
         1,
         "cannot read /proc/self/mem: "},
        {"--svg without a file", {"--svg"}, theLog, 2, 0, 2, "--svg"},
        {"svg into a missing folder",
         {"--svg", "no/such/dir.svg"},
         theLog,
         1,
         table,
         1,
         "no/such/dir.svg"},
        // The chart never replaces what fftlog reads, nor a file that is not
        // a chart.
        {"the chart over the default log",
         {"--svg", log},
         theLog,
         2,
         0,
         1,
         "--svg FFT-tests.txt: is the log FFT-tests.txt"},
        {"the chart over the first of two logs",
         {"--svg", "old.txt", "old.txt", "new.txt"},
         {{{"old.txt", good}, {"new.txt", good}}},
         2,
         0,
         1,
         "is the log old.txt"},
        {"the chart over a hard link to the log",
         {"--svg", "chart.svg"},
         {{{log, good}}, {{"chart.svg", log}}},
         2,
         0,
         1,
         "is the log FFT-tests.txt"},
        {"the chart over a symbolic link to the log",
         {"--svg", "chart.svg"},
         {{{log, good}}, {}, {{"chart.svg", log}}},
         2,
         0,
         1,
         "is the log FFT-tests.txt"},
        {"the chart over a file that is no chart",
         {"--svg", "notes.txt"},
         {{{log, good}, {"notes.txt", "my notes\n"}}},
         2,
         0,
         1,
         "--svg notes.txt: exists and is not an SVG chart"},
        {"the chart over an XML file that is no chart",
         {"--svg", "pom.xml"},
         {{{log, good}, {"pom.xml", "<?xml version=\"1.0\"?>\n<project/>\n"}}},
         2,
         0,
         1,
         "--svg pom.xml: exists and is not an SVG chart"},
        {"the chart over a text that starts like one",
         {"--svg", "data.svg"},
         {{{log, good}, {"data.svg", "<svgdata>1 2 3</svgdata>\n"}}},
         2,
         0,
         1,
         "--svg data.svg: exists and is not an SVG chart"},
        {"the chart to standard output",
         {"--svg", "/dev/stdout"},
         {{{log, good}}, {}, {}, false, nullptr, false, "out.txt"},
         2,
         0,
         1,
         "--svg /dev/stdout: is standard output"},
        {"the chart to standard error",
         {"--svg", "err.txt"},
         {{{log, good}}, {}, {}, false, nullptr, false, nullptr, -1, "err.txt"},
         2,
         0,
         1,
         "--svg err.txt: is standard error",
         Out::lines,
         madeNoOutput},
        {"the page to standard error through a link",
         {"--html", "log.html"},
         {{{log, good}},
          {},
          {{"log.html", "err.txt"}},
          false,
          nullptr,
          false,
          nullptr,
          -1,
          "err.txt"},
         2,
         0,
         1,
         "--html log.html: is standard error",
         Out::lines,
         madeNoOutput},
        // Two outputs never go to one file, by any name: nothing is written.
        {"the chart and the page to one new file",
         {"--svg", "out.svg", "--html", "out.svg"},
         theLog,
         2,
         0,
         1,
         "--html out.svg: is the file of --svg too",
         Out::lines,
         madeNoOutput},
        {"the chart and the page to one new file by two names",
         {"--html", "./out.svg", "--svg", "out.svg"},
         theLog,
         2,
         0,
         1,
         "--html ./out.svg: is the file of --svg too",
         Out::lines,
         madeNoOutput},
        {"the chart and the page to one new file through a link",
         {"--svg", "out.svg", "--html", "page.html"},
         {{{log, good}}, {}, {{"page.html", "out.svg"}}},
         2,
         0,
         1,
         "--html page.html: is the file of --svg too",
         Out::lines,
         madeNoOutput},
        {"the chart over a device",
         {"--svg", "/dev/null"},
         theLog,
         2,
         0,
         1,
         "--svg /dev/null: is not a regular file"},
        // The page likewise, and the chart and the page never over each other.
        {"the page over the log",
         {"--html", log},
         theLog,
         2,
         0,
         1,
         "--html FFT-tests.txt: is the log FFT-tests.txt"},
        {"the page over a page of someone else's",
         {"--html", "notes.html"},
         {{{log, good}, {"notes.html", "<!DOCTYPE html>\n<p>mine</p>\n"}}},
         2,
         0,
         1,
         "--html notes.html: exists and is not an fftlog page"},
        {"the page over a chart",
         {"--html", "chart.svg"},
         {{{log, good}, {"chart.svg", oldChart}}},
         2,
         0,
         1,
         "--html chart.svg: exists and is not an fftlog page"},
        {"the chart over a page",
         {"--svg", "page.html"},
         {{{log, good}, {"page.html", oldPage}}},
         2,
         0,
         1,
         "--svg page.html: exists and is not an SVG chart"},
        {"the page over an old page",
         {"--html", "page.html"},
         {{{log, good}, {"page.html", oldPage}}},
         0,
         table,
         0,
         ""},
        {"the page without a file", {"--html", ""}, theLog, 2, 0, 2, "file name is empty"},
        {"the chart over an old chart",
         {"--svg", "chart.svg"},
         {{{log, good}, {"chart.svg", oldChart}}},
         0,
         table,
         0,
         ""},
        {"the chart through a symbolic link to an old chart",
         {"--svg", "link.svg"},
         {{{log, good}, {"chart.svg", oldChart}}, {}, {{"link.svg", "chart.svg"}}},
         0,
         table,
         0,
         ""},
        {"the chart through a symbolic link to a chart yet to be made",
         {"--svg", "link.svg"},
         {{{log, good}}, {}, {{"link.svg", "target.svg"}}},
         0,
         table,
         0,
         "",
         Out::lines,
         madeTheLinksTarget},
        {"the chart through another user's link in a sticky folder",
         {"--svg", "link.svg"},
         {{{log, good}}, {}, {}, false, linkPlantedInASharedFolder},
         2,
         0,
         1,
         "--svg link.svg: is a symbolic link in a sticky folder",
         Out::lines,
         leftThePrivateFile},
        {"the chart over a chart with a comment and a document type",
         {"--svg", "chart.svg"},
         {{{log, good},
           {"chart.svg", "<?xml version=\"1.0\"?>\n<!-- by hand -->\n<!DOCTYPE svg [ <!ENTITY "
                         "a \"b\"> ]>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n"}}},
         0,
         table,
         0,
         ""},
        {"the chart over a private chart keeps its mode",
         {"--svg", "chart.svg"},
         {{{log, good}, {"chart.svg", oldChart}}, {}, {}, false, privateChart},
         0,
         table,
         0,
         "",
         Out::lines,
         keepsMode600},
        {"the chart over another user's chart keeps its owner",
         {"--svg", "chart.svg"},
         {{{log, good}, {"chart.svg", oldChart}}, {}, {}, false, nobodysChart},
         0,
         table,
         0,
         "",
         Out::lines,
         keepsNobodysOwner},
        {"the chart over a chart whose owner cannot be kept",
         {"--svg", "chart.svg"},
         {{{log, good}, {"chart.svg", oldChart}}, {}, {}, false, rootsChartForNobody, true},
         2,
         0,
         1,
         "--svg chart.svg: belongs to another user or group",
         Out::lines,
         keepsRootsChart},
        {"the chart with a name of 254 characters",
         {"--svg", longName},
         theLog,
         0,
         table,
         0,
         "",
         Out::lines,
         madeTheLongName},
        // A run still going on holds the log: only the last run can be the
        // one in progress.
        {"the last run in progress",
         {},
         {{{log, oneBad}}, {}, {}, true},
         0,
         4,
         1,
         ": run 2: in progress (a benchmark holds the log); left out"},
        {"a run cut short before one in progress",
         {},
         {{{log, midBad}}, {}, {}, true},
         0,
         table + 1, // two machines

         1,
         "run 2: cut short after the header"},
    };
    // Without /proc (a chroot may lack it) there is no file whose read fails.
    const bool procMem = access("/proc/self/mem", R_OK) == 0;
    for (const CliCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (!procMem && std::find(c.args.begin(), c.args.end(), "/proc/self/mem") != c.args.end()) {
            leftOut(c.name, "/proc/self/mem cannot be read here");
            continue;
        }
        Scratch scratch;
        for (const auto& [name, text] : c.prepared.files)
            writeFile(scratch.path(name), text);
        for (const auto& [name, to] : c.prepared.hardLinks)
            ASSERT_EQ(link(scratch.path(to).c_str(), scratch.path(name).c_str()), 0);
        for (const auto& [name, to] : c.prepared.symlinks)
            ASSERT_EQ(symlink(to.c_str(), scratch.path(name).c_str()), 0);
        if (c.prepared.more != nullptr && !c.prepared.more(scratch.dir())) {
            leftOut(c.name, "it needs root");
            continue;
        }
        const int lock = c.prepared.lockLog ? open(scratch.path(log).c_str(), O_RDONLY) : -1;
        if (c.prepared.lockLog) {
            ASSERT_EQ(flock(lock, LOCK_EX), 0);
        }
        const testing_support::ReachableCopy copy(c.prepared.asNobody ? FFTLOG_EXE : "");
        std::vector<std::string> argv = {c.prepared.asNobody ? copy.path() : FFTLOG_EXE};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Outcome r = run(scratch.dir(), argv, Where::target, [&](testing_support::Command& cmd) {
            if (c.prepared.stdoutFile != nullptr)
                cmd.stdoutPath = scratch.path(c.prepared.stdoutFile);
            if (c.prepared.stderrFile != nullptr)
                cmd.stderrPath = scratch.path(c.prepared.stderrFile);
            cmd.unprivileged = c.prepared.asNobody;
            cmd.openFilesLimit = c.prepared.openFiles;
        });
        if (lock >= 0)
            close(lock);
        if (c.prepared.stderrFile != nullptr)
            r.err = readFile(scratch.path(c.prepared.stderrFile));
        if (c.check != nullptr)
            c.check(scratch.dir());
        EXPECT_EQ(r.status, c.status);
        if (c.out == Out::json) {
            const nlohmann::json doc = nlohmann::json::parse(r.out, nullptr, false);
            ASSERT_FALSE(doc.is_discarded())
                << r.out.substr(r.out.size() - std::min<std::size_t>(200, r.out.size()));
            EXPECT_EQ(doc["runs"].size(), c.outLines);
        } else {
            EXPECT_EQ(lines(r.out).size(), c.outLines) << r.out;
        }
        EXPECT_EQ(lines(r.err).size(), c.errLines) << r.err;
        EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
        for (const auto& [name, text] : c.prepared.files)
            if (!((name == "chart.svg" || name == "page.html") && c.status == 0)) {
                EXPECT_EQ(readFile(scratch.path(name)), text) << name;
            }
        if (c.status == 0 && std::filesystem::exists(scratch.path("chart.svg"))) {
            const std::string chart = readFile(scratch.path("chart.svg"));
            EXPECT_EQ(chart.rfind("<?xml", 0), 0u);
            EXPECT_NE(chart, oldChart);
        }
        if (c.status == 0 && std::filesystem::exists(scratch.path("page.html"))) {
            const std::string page = readFile(scratch.path("page.html"));
            EXPECT_EQ(page.rfind(fftlog::htmlPageStart, 0), 0u);
            EXPECT_NE(page, oldPage);
        }
        for (const auto& [name, to] : c.prepared.symlinks)
            EXPECT_TRUE(std::filesystem::is_symlink(scratch.path(name))) << name;
        for (const auto& entry : std::filesystem::directory_iterator(scratch.dir()))
            EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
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
        long long fileSizeLimit = -1;
    };
    const std::string full = "fftlog: cannot write standard output: No space left on device\n";
    const std::string closed = "fftlog: cannot write standard output: Bad file descriptor\n";
    const std::vector<Case> cases = {
        {"table to a full disk (the flush fails)", {}, "/dev/full", false, 1, full.c_str()},
        {"CSV to a full disk (a write fails)", {"--csv"}, "/dev/full", false, 1, full.c_str()},
        {"table to a closed stdout", {}, nullptr, true, 1, closed.c_str()},
        {"CSV to a closed stdout", {"--csv"}, nullptr, true, 1, closed.c_str()},
        {"chart past a file size limit (a full disk)",
         {"--svg", "chart.svg"},
         "/dev/null",
         false,
         1,
         "fftlog: cannot write chart.svg: File too large\n",
         1000},
        {"chart with an empty name", {"--svg", ""}, "/dev/null", false, 2, "file name is empty"},
    };
    Scratch scratch;
    writeFile(scratch.path("FFT-tests.txt"), runText(0) + runText(1));
    const std::string oldChart = "<?xml version=\"1.0\"?>\n<svg/>\n";
    writeFile(scratch.path("chart.svg"), oldChart);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {FFTLOG_EXE};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Outcome r = run(scratch.dir(), argv, Where::target, [&](testing_support::Command& cmd) {
            if (c.stdoutPath != nullptr)
                cmd.stdoutPath = c.stdoutPath;
            cmd.closeStdout = c.closeStdout;
            cmd.fileSizeLimit = c.fileSizeLimit;
        });
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(lines(r.err).size(), c.status == 2 ? 2u : 1u) << r.err; // CLI11 adds a hint
    }
    // Nothing was written into the log; the old chart is whole, and no part
    // of the new one is left.
    EXPECT_EQ(readFile(scratch.path("FFT-tests.txt")), runText(0) + runText(1));
    EXPECT_EQ(readFile(scratch.path("chart.svg")), oldChart);
    for (const auto& entry : std::filesystem::directory_iterator(scratch.dir()))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

// SIGTERM or SIGINT while the chart is written ends the program and takes
// the temporary file with it.  The signal comes from inside the write: a
// child of the test writes past its file size limit, and its SIGXFSZ
// handler raises the signal there.
int stopWith = 0;
TEST(FftlogCli, ChartStoppedBySignal)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        Scratch scratch;
        stopWith = signal;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(signal, SIG_DFL); // a background job starts with SIGINT ignored
            std::signal(SIGXFSZ, [](int) { std::raise(stopWith); });
            const rlimit limit{1000, 1000};
            setrlimit(RLIMIT_FSIZE, &limit);
            fftlog::writeChart(scratch.path("chart.svg"), std::string(100000, ' '));
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_TRUE(std::filesystem::is_empty(scratch.dir())) << "a temporary file is left";
    }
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
    for (const char* flag :
         {"--markdown", "--bmf", "--github-action-benchmark", "--html", "--wide"})
        EXPECT_NE(help.out.find(flag), std::string::npos) << flag;

    writeFile(scratch.path("FFT-tests.txt"), runText(0) + runText(1));
    const Outcome chart = run(scratch.dir(), {FFTLOG_EXE, "--csv", "--svg", "chart.svg"});
    EXPECT_EQ(chart.status, 0);
    EXPECT_EQ(lines(chart.out).size(), 1u + 2 * logformat::passesPerRun);
    // The help names the CSV's columns as its header line has them.  (CLI11
    // wraps nothing: the option's text is one line.)
    ASSERT_FALSE(lines(chart.out).empty());
    EXPECT_NE(help.out.find("(" + lines(chart.out)[0] + ")"), std::string::npos) << help.out;
    EXPECT_EQ(readFile(scratch.path("chart.svg")),
              fftlog::formatSvg(fftlog::runSetOf(fftlog::parseLog(runText(0) + runText(1))),
                                "FFT-tests.txt"));
}

// ------------------------------------------------------------ the page

std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Debian's headless chromium on a file, with a new empty profile in `dir`
// and nothing to fetch; bounded in time.  Its sandbox needs an ordinary
// user: as root it runs without.
Outcome chromium(const std::string& dir, const std::vector<std::string>& what)
{
    static int profiles = 0;
    std::vector<std::string> argv = {"env",
                                     "HOME=" + dir,
                                     "timeout",
                                     "-k",
                                     "5",
                                     "60",
                                     FFTBENCH_CHROMIUM,
                                     "--headless",
                                     "--disable-gpu",
                                     "--disable-quic",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-extensions",
                                     "--disable-sync",
                                     "--user-data-dir=" + dir + "/profile-" +
                                         std::to_string(++profiles)};
    if (geteuid() == 0)
        argv.push_back("--no-sandbox");
    argv.insert(argv.end(), what.begin(), what.end());
    return run(dir, argv, Where::host);
}

// The text of each element <TAG class="cls"> of `page`, in order.
std::vector<std::string> elements(const std::string& page, const std::string& tag,
                                  const std::string& cls)
{
    std::vector<std::string> found;
    const std::string open = "<" + tag + " class=\"" + cls + "\">";
    for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1))
        found.push_back(between(page.substr(at), open, "</" + tag + ">"));
    return found;
}

// The headings of a table of the page.
std::vector<std::string> headings(const std::string& table)
{
    std::vector<std::string> found;
    for (std::size_t at = table.find("<th>"); at != std::string::npos;
         at = table.find("<th>", at + 1))
        found.push_back(between(table.substr(at), "<th>", "</th>"));
    return found;
}

// What a page that fftlog wrote holds: two logs of boards collected by
// folder, one of them of a long name, with a BAD run and one whose report
// names a condition; and the comparison of the two programs.
const std::string longFolder = "logs/a-board-collected-into-a-folder-of-a-rather-long-name-"
                               "raspberry-pi-4-model-b-rev-1.5-with-heatsink-and-fan-number-17";

std::string pageLog()
{
    fftlog::sample::Run bad = fftlog::sample::makeRun(2);
    bad.verdict = fftlog::sample::verdictLine(16, "DP", 2, 1.5, 1e-3, 1e-4);
    fftlog::sample::Run slow = fftlog::sample::makeRun(3);
    slow.conditions = " Clock below its top: 600 MHz of 1500 MHz at every size; governor "
                      "powersave, limit 1500 MHz\n";
    return runText(0) + runText(1) + fftlog::sample::logText(bad) + fftlog::sample::logText(slow);
}

Outcome writePage(const Scratch& scratch)
{
    std::filesystem::create_directories(scratch.path(longFolder));
    std::filesystem::create_directories(scratch.path("logs/pi2-b"));
    writeFile(scratch.path(longFolder + "/FFT-tests.txt"), pageLog());
    writeFile(scratch.path("logs/pi2-b/FFT-tests.txt"), runText(0) + runText(1));
    return run(scratch.dir(), {FFTLOG_EXE, "--machine-by-folder", "--html", "page.html",
                               "--compare", "program:basebench", "program:blockbench",
                               longFolder + "/FFT-tests.txt", "logs/pi2-b/FFT-tests.txt"});
}

// A script that measures the page as the browser lays it out, at the end of
// a copy of it: the window's width, the page's, and each table's right edge
// and the width of what scrolls in the box it is in against what shows.
constexpr const char* measuring =
    "<script>\n"
    "const m = ['window ' + window.innerWidth, 'page ' + document.documentElement.scrollWidth];\n"
    "for (const t of document.querySelectorAll('table'))\n"
    "  m.push(t.className + ' ' + Math.ceil(t.getBoundingClientRect().right) + ' ' +\n"
    "         t.parentElement.scrollWidth + ' ' + t.parentElement.clientWidth);\n"
    "const out = document.createElement('pre');\n"
    "out.id = 'measured';\n"
    "out.textContent = m.join(';');\n"
    "document.body.appendChild(out);\n"
    "</script>\n";

// The page's run tables hold every column of the wide table, those of the
// 100-column text table first, the others in the table below, the run's
// number leading the rows of both; what the narrow cells leave out (BAD's
// problems, the conditions) follows under them, before the notes that
// explain it.
void expectRunTablesOfThePage(const std::string& page)
{
    const std::vector<std::string> narrow = headings(between(page, "class=\"runs\"", "</table>"));
    const std::vector<std::string> rest =
        headings(between(page, "class=\"runs-rest\"", "</table>"));
    std::vector<std::string> expected;
    for (const fftlog::RunColumn& c : fftlog::narrowRunColumns())
        expected.push_back(fftlog::headingWithUnit(c));
    EXPECT_EQ(narrow, expected);
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.front(), "run");
    std::vector<std::string> all = narrow;
    all.insert(all.end(), rest.begin() + 1, rest.end());
    std::vector<std::string> wide;
    for (const fftlog::RunColumn& c : fftlog::runColumns(true))
        wide.push_back(fftlog::headingWithUnit(c));
    std::sort(all.begin(), all.end());
    std::sort(wide.begin(), wide.end());
    EXPECT_EQ(all, wide);
    EXPECT_EQ(elements(page, "p", "problem"),
              (std::vector<std::string>{"run 3: BAD: 16K DP pass 2", "run 4: slow clock"}));
    const std::vector<std::string> notes = elements(page, "p", "note");
    ASSERT_GE(notes.size(), 2u);
    EXPECT_EQ(notes[0].rfind("BAD: ", 0), 0u) << notes[0];
    EXPECT_EQ(notes[1].rfind("slow clock, ", 0), 0u) << notes[1];
    EXPECT_LT(page.find("<p class=\"problem\">"), page.find("<p class=\"note\">"));
}

// Laid out in a window 1280 px wide, nothing of the page is wider than the
// window and no table's box scrolls.
void expectFitsTheWindow(const Scratch& scratch, const std::string& page)
{
    std::string measured = page;
    measured.insert(measured.rfind("</body>"), measuring);
    writeFile(scratch.path("measured.html"), measured);
    const Outcome laid = chromium(scratch.dir(), {"--window-size=1280,1600", "--dump-dom",
                                                  "file://" + scratch.path("measured.html")});
    ASSERT_EQ(laid.status, 0) << laid.err;
    std::stringstream figures(between(laid.out, "<pre id=\"measured\">", "</pre>"));
    int inner = 0;
    std::size_t tables = 0;
    for (std::string item; std::getline(figures, item, ';');) {
        std::stringstream fields(item);
        std::string what;
        int right = 0;
        int scrolled = 0;
        int shown = 0;
        fields >> what >> right;
        if (what == "window") {
            inner = right;
            EXPECT_EQ(inner, 1280) << laid.out;
        } else if (what == "page") {
            EXPECT_LE(right, inner) << what;
        } else if (fields >> scrolled >> shown) {
            ++tables;
            EXPECT_LE(right, inner) << what;
            EXPECT_LE(scrolled, shown) << what;
        }
    }
    EXPECT_EQ(tables, 3u) << laid.out;
}

// One self-contained page: the tables, the machines and both charts inline,
// no reference to anything outside it; a browser shows them, and the run
// tables fit a window of 1280 px: the columns of the 100-column text table,
// the others below, and what the narrow cells leave out under them, so
// that no note speaks of what is out of sight.
TEST(FftlogHtml, OneSelfContainedPageThatABrowserShows)
{
    Scratch scratch;
    const Outcome r = writePage(scratch);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string page = readFile(scratch.path("page.html"));
    EXPECT_EQ(page.rfind(fftlog::htmlPageStart, 0), 0u);
    for (const char* outside :
         {"http:", "https:", "src=", "href=", "url(", "<script", "<link", "@import", "@font-face"})
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    expectRunTablesOfThePage(page);

    if (!FFTBENCH_BROWSER_TEST)
        FFTBENCH_SKIP(testing_support::Lack::build,
                      "the browser test runs in the host suite (FFTBENCH_BROWSER_TEST)");
    if (std::string(FFTBENCH_CHROMIUM).empty())
        FFTBENCH_SKIP(testing_support::Lack::tool,
                      "chromium was not found when the build was configured");
    // A screenshot of an empty page first: where the browser cannot start
    // at all (no /proc, no /dev/shm in a chroot) it is the machine that
    // lacks it, not the page.
    writeFile(scratch.path("blank.html"), "<!DOCTYPE html>\n<html><body></body></html>\n");
    const auto screenshot = [&](const std::string& name) {
        return chromium(scratch.dir(), {"--window-size=1280,1600", "--screenshot=" + name + ".png",
                                        "file://" + scratch.path(name + ".html")});
    };
    if (const Outcome blank = screenshot("blank"); blank.status != 0)
        FFTBENCH_SKIP(testing_support::Lack::tool,
                      "chromium cannot run here: " << lines(blank.err + "\n").front());
    const Outcome dom =
        chromium(scratch.dir(), {"--dump-dom", "file://" + scratch.path("page.html")});
    ASSERT_EQ(dom.status, 0) << dom.err;
    EXPECT_EQ(count(dom.out, "<table class=\"runs\">"), 1u);
    EXPECT_EQ(count(dom.out, "<table class=\"runs-rest\">"), 1u);
    EXPECT_EQ(count(dom.out, "<table class=\"comparison\">"), 1u);
    EXPECT_EQ(count(dom.out, "<tr>"),
              2 * (1u + 6) + 1 + logformat::sizeCount * logformat::precisions);
    EXPECT_EQ(count(dom.out, "<svg "), 2u);
    EXPECT_EQ(count(dom.out, "class=\"series\""), 8u + 2);
    EXPECT_EQ(count(dom.out, "<p class=\"machine\">"), 2u);
    expectFitsTheWindow(scratch, page);
    // The screenshot of the page: its charts and tables make it many times
    // larger than the blank one.
    const Outcome shot = screenshot("page");
    ASSERT_EQ(shot.status, 0) << shot.err;
    const std::string png = readFile(scratch.path("page.png"));
    const std::string blank = readFile(scratch.path("blank.png"));
    ASSERT_EQ(png.compare(1, 3, "PNG"), 0);
    ASSERT_EQ(blank.compare(1, 3, "PNG"), 0);
    EXPECT_GT(png.size(), 10 * blank.size()) << png.size() << " against " << blank.size();
}

} // namespace
