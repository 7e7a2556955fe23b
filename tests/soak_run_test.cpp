// soakbench end to end, a few seconds at a time on at most two processors:
// a short soak and its series read back by fftlog, a wrong result planted by the
// test build (soakbench_seam), the log beside another soak, beside
// blockbench, stopped by SIGINT and on a full disk, every option out of
// range, too little memory, and a fake board whose clock drops and whose
// temperature reaches its trip point during the load, and fftlog's chart
// that shades those seconds.
#include "fftlog/read/soakreader.hpp"
#include "fftlog/soakset.hpp"
#include "harness/harness.hpp"
#include "kit/fakeboard.hpp"
#include "kit/mounts.hpp"
#include "kit/skip.hpp"
#include "scratch.hpp"
#include "support/soakformat.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <pty.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using namespace testing_support;

const std::string soakLog = soakformat::logName;

bool emulated() { return !emulator().empty(); }
int limitMs() { return emulated() ? 900'000 : 120'000; }

// The first two processors this test may use (one where it has one).
std::vector<int> twoCpus()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE && cpus.size() < 2; ++c)
        if (CPU_ISSET(c, &allowed))
            cpus.push_back(c);
    return cpus;
}

std::string listOf(const std::vector<int>& cpus)
{
    std::string list;
    for (const int c : cpus) {
        if (!list.empty())
            list.push_back(',');
        list.append(std::to_string(c));
    }
    return list;
}

Command soak(const Scratch& scratch, const std::vector<std::string>& args, bool seam = false)
{
    Command c;
    c.argv = programWords(seam ? FFTBENCH_SOAKBENCH_SEAM : FFTBENCH_SOAKBENCH);
    c.argv.insert(c.argv.end(), args.begin(), args.end());
    c.cwd = scratch.dir();
    return c;
}

// The one soak of the log, whole, as fftlog reads it: every line sound.
fftlog::Soak onlySoak(const std::string& log)
{
    const fftlog::SoakLog read = fftlog::parseSoakLog(log);
    EXPECT_EQ(read.soaks.size(), 1u) << log;
    EXPECT_TRUE(read.warnings.empty()) << log;
    EXPECT_TRUE(read.notes.empty()) << read.notes.front().what << "\n" << log;
    if (read.soaks.size() != 1)
        return {};
    EXPECT_TRUE(read.soaks[0].ended) << log;
    return read.soaks[0];
}

// The summary line that begins with `prefix`, or "".
std::string summaryLine(const fftlog::Soak& soak, const std::string& prefix)
{
    for (const std::string& line : soak.summary.lines)
        if (line.rfind(prefix, 0) == 0)
            return line;
    return "";
}

// The rows are the seconds from `first` to `last`, one each, in order.
void expectSeconds(const fftlog::Soak& soak, int first, int last)
{
    ASSERT_EQ(soak.rows.size(), static_cast<std::size_t>(last - first + 1));
    for (std::size_t i = 0; i < soak.rows.size(); ++i)
        EXPECT_EQ(soak.rows[i].second, first + static_cast<int>(i));
}

// The transforms of a row, or of the whole series (row -1).
long long transformsOf(const fftlog::Soak& soak, int row = -1)
{
    long long done = 0;
    for (std::size_t r = 0; r < soak.rows.size(); ++r)
        for (std::size_t k = 0; k < soak.columns.size(); ++k)
            if (soak.kinds[k] == fftlog::SoakColumn::cpu && (row < 0 || r == std::size_t(row)))
                done += soak.cell(r, k);
    return done;
}

// The reading of the row in the first column of that kind.
long long readingOf(const fftlog::Soak& soak, std::size_t r, fftlog::SoakColumn kind)
{
    for (std::size_t k = 0; k < soak.columns.size(); ++k)
        if (soak.kinds[k] == kind)
            return soak.cell(r, k);
    return fftlog::noReading;
}

template <class... Args> std::string formatted(const char* format, Args... args)
{
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// fftlog, of this build (behind the emulator of a cross build), on the
// folder's soak log.
Outcome fftlog(const Scratch& scratch, const std::vector<std::string>& args)
{
    Command c;
    c.argv = programWords(FFTLOG_EXE);
    c.argv.insert(c.argv.end(), args.begin(), args.end());
    c.argv.push_back(soakLog);
    c.cwd = scratch.dir();
    return runCommand(c);
}

std::string stableLine(long long checked)
{
    char line[128];
    std::snprintf(line, sizeof line, soakformat::stableFormat,
                  static_cast<unsigned long long>(checked));
    return std::string(line, std::strlen(line) - 1);
}

// Waits until the log holds a load row of second `second` or later.
bool waitForLoadSecond(const Scratch& scratch, int second)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs());
    while (std::chrono::steady_clock::now() < deadline) {
        for (const fftlog::Soak& soak : fftlog::parseSoakLog(readFile(scratch.path(soakLog))).soaks)
            for (const fftlog::SoakRow& row : soak.rows)
                if (row.phase == 1 && row.second >= second)
                    return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The console of a command run on a terminal (a pseudo-terminal), and its
// status.
Outcome onTerminal(const Command& c)
{
    Outcome r;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (chdir(c.cwd.c_str()) != 0)
            _exit(126);
        std::vector<char*> args;
        for (const std::string& a : c.argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    if (pid < 0)
        return r;
    char buffer[4096];
    for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;)
        r.out.append(buffer, static_cast<std::size_t>(got));
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

int progressLines(const std::string& console)
{
    int lines = 0;
    for (std::size_t at = 0; (at = console.find("  MFLOPS ", at)) != std::string::npos; ++at)
        ++lines;
    return lines;
}

// The series as fftlog gives it: a row per second, as the reader reads it.
void expectSeriesOfFftlog(const Scratch& scratch, const fftlog::Soak& run)
{
    const Outcome json = fftlog(scratch, {"--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json j = nlohmann::json::parse(json.out);
    ASSERT_EQ(j["soaks"].size(), 1u);
    EXPECT_EQ(j["soaks"][0]["verdict"], "stable");
    const nlohmann::json& rows = j["soaks"][0]["series"]["rows"];
    ASSERT_EQ(rows.size(), run.rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][0], run.rows[i].second);
        EXPECT_EQ(rows[i][5].get<long long>(), run.cell(i, 0));
    }
}

TEST(SoakRun, ShortSoakOnTwoProcessors)
{
    Scratch scratch;
    const std::vector<int> cpus = twoCpus();
    const Outcome r = runCommand(soak(
        scratch, {"-d", "3s", "--idle", "1s", "--cooldown", "1s", "-c", listOf(cpus), "-s", "1K"}));
    EXPECT_EQ(r.status, harness::statusOk) << r.err;
    EXPECT_EQ(r.err, "");
    const fftlog::Soak run = onlySoak(readFile(scratch.path(soakLog)));
    std::vector<std::string> columns;
    for (const int c : cpus)
        columns.push_back("cpu" + std::to_string(c));
    ASSERT_GE(run.columns.size(), columns.size());
    EXPECT_EQ(
        std::vector<std::string>(run.columns.begin(),
                                 run.columns.begin() + static_cast<std::ptrdiff_t>(columns.size())),
        columns);
    EXPECT_EQ(run.cpus, cpus);
    expectSeconds(run, -1, 3);
    for (std::size_t i = 0; i < run.rows.size(); ++i) {
        const fftlog::SoakRow& row = run.rows[i];
        SCOPED_TRACE(row.second);
        const bool load = row.second >= 0 && row.second < 3;
        EXPECT_EQ(soakformat::phaseNames[row.phase], std::string(load             ? "load"
                                                                 : row.second < 0 ? "idle"
                                                                                  : "cool"));
        EXPECT_EQ(row.sizeK, load ? 1 : 0);
        EXPECT_EQ(row.precision, load ? row.second % 2 : -1);
        for (std::size_t k = 0; k < cpus.size(); ++k)
            EXPECT_EQ(run.cell(i, k) > 0, load);
        EXPECT_EQ(row.mflops > 0, load);
        EXPECT_EQ(row.wrong, 0u);
    }
    EXPECT_EQ(summaryLine(run, soakformat::verdictPrefix), stableLine(transformsOf(run)));
    EXPECT_TRUE(run.summary.sustainedLine);
    EXPECT_EQ(summaryLine(run, soakformat::otherWorkPrefix)
                  .rfind(" Other work: off their processors for ", 0),
              0u);
    EXPECT_EQ(progressLines(r.out), 0) << r.out;
    // The console: the header, the settings and the same summary.
    char line[512];
    std::snprintf(line, sizeof line, logformat::headerFormat, soakformat::title,
                  run.startDate.c_str());
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
    std::snprintf(line, sizeof line, soakformat::settingsFormat, 3, 1, 1, run.processors.c_str(),
                  "1K SP, 1K DP");
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    for (const std::string& summary : run.summary.lines)
        EXPECT_NE(r.out.find(summary + "\n"), std::string::npos) << summary << "\n" << r.out;
    expectSeriesOfFftlog(scratch, run);
}

// On a terminal a progress line comes every 10 s of the run (here at its
// tenth second, the eighth of the load), elsewhere every 60 s (none in the
// short soak).
TEST(SoakRun, ProgressEveryTenSecondsOnATerminal)
{
    Scratch scratch;
    const Outcome r = onTerminal(soak(scratch, {"-d", "9s", "--idle", "1s", "--cooldown", "0", "-c",
                                                std::to_string(twoCpus()[0]), "-s", "1K"}));
    EXPECT_EQ(r.status, harness::statusOk) << r.out;
    EXPECT_EQ(progressLines(r.out), 1) << r.out;
    EXPECT_NE(r.out.find("      8 s load  MFLOPS "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("wrong 0"), std::string::npos) << r.out;
}

struct PlantCase {
    const char* name;
    int cpuIndex; // of the two
    int second;
    int count;
};

const PlantCase plantCases[] = {
    {"one flipped bit on the second processor", 1, 1, 1},
    {"five in a row on the first", 0, 2, 5},
};

TEST(SoakRun, WrongResultIsCaught)
{
    const std::vector<int> cpus = twoCpus();
    for (const PlantCase& c : plantCases) {
        SCOPED_TRACE(c.name);
        Scratch scratch;
        const int cpu = cpus[static_cast<std::size_t>(c.cpuIndex) % cpus.size()];
        const std::string plant =
            std::to_string(cpu) + "," + std::to_string(c.second) + "," + std::to_string(c.count);
        const Outcome r = runCommand(soak(scratch,
                                          {"-d", "4s", "--idle", "0", "--cooldown", "0", "-c",
                                           listOf(cpus), "-s", "1K", "-p", "SP", "--plant", plant},
                                          true));
        EXPECT_EQ(r.status, harness::statusWrongResult) << r.err;
        const fftlog::Soak run = onlySoak(readFile(scratch.path(soakLog)));
        expectSeconds(run, 0, 3);
        for (const fftlog::SoakRow& row : run.rows)
            EXPECT_EQ(row.wrong, row.second == c.second ? unsigned(c.count) : 0u) << row.second;
        const std::string head = " Verdict: wrong results: " + std::to_string(c.count) + " of " +
                                 std::to_string(transformsOf(run)) + " transforms, the first at " +
                                 std::to_string(c.second) + " s on processor " +
                                 std::to_string(cpu) + ", 1K SP, ";
        EXPECT_EQ(summaryLine(run, soakformat::verdictPrefix).substr(0, head.size()), head);
        EXPECT_NE(r.out.find(head), std::string::npos) << r.out;
        EXPECT_NE(r.err.find("soakbench: wrong results: " + std::to_string(c.count) + " of "),
                  std::string::npos)
            << r.err;
    }
}

TEST(SoakRun, StoppedBySigintKeepsItsSeries)
{
    Scratch scratch;
    Running child(soak(scratch, {"-d", "60s", "--idle", "0", "--cooldown", "0", "-c",
                                 std::to_string(twoCpus()[0]), "-s", "1K"}));
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(waitForLoadSecond(scratch, 1)) << "no second of load in the log";
    kill(child.pid(), SIGINT);
    const Outcome r = child.finish();
    EXPECT_EQ(r.status, harness::statusLogUnopened) << r.err;
    const fftlog::Soak run = onlySoak(readFile(scratch.path(soakLog)));
    ASSERT_FALSE(run.rows.empty());
    const int last = run.rows.back().second;
    EXPECT_GE(last, 1);
    EXPECT_LT(last, 60);
    expectSeconds(run, 0, last);
    const std::string stopped = summaryLine(run, soakformat::stoppedPrefix);
    EXPECT_EQ(stopped.rfind(" Stopped: by SIGINT at ", 0), 0u) << stopped;
    EXPECT_NE(stopped.find("of 60 s of load"), std::string::npos) << stopped;
    EXPECT_EQ(summaryLine(run, soakformat::verdictPrefix), stableLine(transformsOf(run)));
    EXPECT_NE(r.err.find("soakbench: stopped by SIGINT at "), std::string::npos) << r.err;
}

TEST(SoakRun, TwoSoaksAtOnceTakeTurns)
{
    Scratch scratch;
    const std::vector<std::string> args = {
        "-d", "2s", "--idle", "0", "--cooldown", "0", "-c", std::to_string(twoCpus()[0]),
        "-s", "1K"};
    Running a(soak(scratch, args));
    Running b(soak(scratch, args));
    const Outcome ra = a.finish();
    const Outcome rb = b.finish();
    EXPECT_EQ(ra.status, harness::statusOk) << ra.err;
    EXPECT_EQ(rb.status, harness::statusOk) << rb.err;
    const std::string waiting =
        "soakbench: FFT-soak.txt: in use by another run; waiting for it to finish\n";
    EXPECT_EQ((ra.err == waiting) + (rb.err == waiting), 1) << ra.err << "\n" << rb.err;
    const fftlog::SoakLog log = fftlog::parseSoakLog(readFile(scratch.path(soakLog)));
    EXPECT_TRUE(log.warnings.empty());
    EXPECT_TRUE(log.notes.empty());
    ASSERT_EQ(log.soaks.size(), 2u);
    for (const fftlog::Soak& run : log.soaks) {
        EXPECT_TRUE(run.ended);
        expectSeconds(run, 0, 1);
        EXPECT_EQ(std::count_if(run.summary.lines.begin(), run.summary.lines.end(),
                                [](const std::string& l) {
                                    return l.rfind(soakformat::verdictPrefix, 0) == 0;
                                }),
                  1);
        EXPECT_EQ(summaryLine(run, soakformat::verdictPrefix), stableLine(transformsOf(run)));
    }
}

TEST(SoakRun, BesideBlockbenchInOneFolder)
{
    Scratch scratch;
    Running soaking(soak(scratch, {"-d", "3s", "--idle", "0", "--cooldown", "0", "-c",
                                   std::to_string(twoCpus()[0]), "-s", "1K"}));
    Command bench;
    // Under an emulator the frame's stand-in, whose transform costs nothing.
    bench.argv = programWords(emulated() ? FFTBENCH_STANDINBENCH : FFTBENCH_BLOCKBENCH);
    bench.cwd = scratch.dir();
    const Outcome rb = runCommand(bench);
    const Outcome rs = soaking.finish();
    EXPECT_EQ(rs.status, harness::statusOk) << rs.err;
    EXPECT_EQ(rb.status, harness::statusOk) << rb.err;
    const std::string soakText = readFile(scratch.path(soakLog));
    const fftlog::Soak run = onlySoak(soakText);
    expectSeconds(run, 0, 2);
    EXPECT_EQ(soakText.find(logformat::titlePrefix), std::string::npos);
    const std::string tests = readFile(scratch.path(logformat::logName));
    EXPECT_EQ(tests.find(soakformat::title), std::string::npos);
    EXPECT_NE(tests.find(logformat::endPrefix), std::string::npos);
    EXPECT_EQ(tests.find(logformat::endPrefix), tests.rfind(logformat::endPrefix));
}

TEST(SoakRun, FullDiskIsNamedAndTheConsoleKeepsTheSummary)
{
    Scratch scratch;
    const std::vector<std::string> args = {
        "-d", "2s", "--idle", "0", "--cooldown", "0", "-c", std::to_string(twoCpus()[0]),
        "-s", "1K"};
    ASSERT_EQ(runCommand(soak(scratch, args)).status, harness::statusOk);
    const std::string first = readFile(scratch.path(soakLog));
    // Room for the second run up to about its summary.
    Command c = soak(scratch, args);
    c.fileSizeLimit = static_cast<long long>(2 * first.size() - 200);
    const Outcome r = runCommand(c);
    EXPECT_EQ(r.status, harness::statusWriteFailed) << r.err;
    EXPECT_EQ(r.err.rfind("soakbench: FFT-soak.txt: cannot write the ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(std::strerror(EFBIG)), std::string::npos) << r.err;
    EXPECT_NE(r.out.find(" Verdict: stable, "), std::string::npos) << r.out;
    const std::string log = readFile(scratch.path(soakLog));
    EXPECT_EQ(log.size(), static_cast<std::size_t>(c.fileSizeLimit));
    EXPECT_EQ(log.substr(0, first.size()), first);
}

struct BadCase {
    std::vector<std::string> args;
    const char* says;
};

TEST(SoakRun, EveryOptionOutOfRangeIsRefusedBeforeAnyWork)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    int notAllowed = 0;
    while (notAllowed < CPU_SETSIZE - 1 && CPU_ISSET(notAllowed, &allowed))
        ++notAllowed;
    const BadCase cases[] = {
        {{"-d", "0"}, "--duration 0: out of range (1 s to 604800 s)"},
        {{"-d", "0m"}, "--duration 0m: out of range"},
        {{"-d", "169h"}, "--duration 169h: out of range"},
        {{"-d", "8d"}, "--duration 8d: not a time"},
        {{"-d", "-5"}, "--duration -5: not a time"},
        {{"--idle", "61m"}, "--idle 61m: out of range (0 s to 3600 s)"},
        {{"--cooldown", "soon"}, "--cooldown soon: not a time"},
        {{"-c", std::to_string(notAllowed)}, "is not one this program may use"},
        {{"-c", "3-1"}, "--cpus 3-1: not a list of processors"},
        {{"-c", ""}, "--cpus : not a list of processors"},
        {{"-s", "3K"}, "--sizes 3K: unknown size"},
        {{"-s", "2048K"}, "--sizes 2048K: unknown size"},
        {{"-p", "QP"}, "--precisions QP: unknown precision"},
        {{"--plant", "0,1,1"}, "--plant"},
        {{"--bogus"}, "--bogus"},
        {{"extra"}, "extra"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        Scratch scratch;
        const Outcome r = runCommand(soak(scratch, c.args));
        EXPECT_EQ(r.status, harness::statusLogUnopened);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("soakbench: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(std::filesystem::exists(scratch.path(soakLog)));
    }
}

bool namespaceHere(bool& unchanged) { return mountNamespaceAvailable("/sys", unchanged); }

#define NEEDS_MOUNT_NAMESPACE(unchanged)                                                           \
    if (!namespaceHere(unchanged))                                                                 \
    FFTBENCH_SKIP(Lack::privilege, "cannot bind a fake file over /sys or /proc in a private "      \
                                   "mount namespace here (needs root, or user namespaces)")

TEST(SoakRun, TooLittleMemoryIsRefused)
{
    bool unchanged = false;
    NEEDS_MOUNT_NAMESPACE(unchanged);
    Scratch scratch;
    writeFile(scratch.path("meminfo"), "MemTotal:        4096 kB\nMemFree:  2048 kB\n"
                                       "MemAvailable:    1024 kB\n");
    Command c = soak(scratch, {"-d", "2s", "-c", std::to_string(twoCpus()[0])});
    std::vector<std::string> argv =
        privateMounts("/proc",
                      {"sh", "-c", "mount --bind \"$0\" /proc/meminfo || exit 91; exec \"$@\"",
                       scratch.path("meminfo")},
                      unchanged);
    argv.insert(argv.end(), c.argv.begin(), c.argv.end());
    c.argv = argv;
    const Outcome r = runCommand(c);
    if (r.status == 91)
        FFTBENCH_SKIP(Lack::privilege, "cannot bind a file over /proc/meminfo here: " << r.err);
    EXPECT_EQ(r.status, harness::statusLogUnopened) << r.err;
    EXPECT_EQ(r.err.rfind("soakbench: the soak needs ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(", but this machine has only 1 MiB available\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(readFile(scratch.path(soakLog)), "");
}

// fftlog names the first throttling and the trip point, with the
// sustained speed, and shades those seconds in its chart: the clock's from
// its drop to the end of the load, the zone's from its trip point to the
// end of the soak (the board stays so).
void expectFftlogShades(const Scratch& scratch, const fftlog::Soak& run, int dropped, int tripped)
{
    const Outcome json = fftlog(scratch, {"--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json summary = nlohmann::json::parse(json.out)["soaks"][0]["summary"];
    EXPECT_EQ(summary["throttled_from_s"], dropped);
    EXPECT_EQ(summary["trip_point_at_s"], tripped);
    EXPECT_EQ(summary["sustained_percent"], run.summary.sustained);
    const Outcome svg = fftlog(scratch, {"--svg", "soak.svg"});
    EXPECT_EQ(svg.status, 0) << svg.err;
    const std::string chart = readFile(scratch.path("soak.svg"));
    const int end = run.rows.back().second + 1;
    EXPECT_NE(chart.find(formatted("class=\"throttled\" data-from=\"%d\" data-to=\"%d\"", dropped,
                                   run.loadSeconds)),
              std::string::npos)
        << chart;
    EXPECT_NE(chart.find(formatted("class=\"hot\" data-from=\"%d\" data-to=\"%d\"", tripped, end)),
              std::string::npos)
        << chart;
}

// The clock drops from 1500 to 1000 MHz and the zone reaches its trip
// point once the log shows the second second of load: the summary names the
// first second of each, as the series shows them.  Should the soak end
// before the board was changed (a very busy machine), it is tried again.
TEST(SoakRun, FakeBoardThrottlesAndReachesItsTripPoint)
{
    bool unchanged = false;
    NEEDS_MOUNT_NAMESPACE(unchanged);
    for (int attempt = 0; attempt < 3; ++attempt) {
        Scratch scratch;
        FakeBoard board(scratch.path("board"));
        board.clock("ondemand", 1500000, 1500000, 1500000);
        board.zone(0, "cpu-thermal", 45000, 80000);
        board.throttled("0");
        Command c = soak(scratch, {"-d", "8s", "--idle", "1s", "--cooldown", "1s", "-c",
                                   listOf(twoCpus()), "-s", "1K", "-p", "SP"});
        std::vector<std::string> argv = privateMounts(
            "/sys", {"sh", "-c", "mount --bind \"$0\" /sys && exec \"$@\"", board.path("sys")},
            unchanged);
        argv.insert(argv.end(), c.argv.begin(), c.argv.end());
        c.argv = argv;
        Running child(c);
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(waitForLoadSecond(scratch, 2));
        board.put(std::string(policyDir) + "scaling_cur_freq", "1000000\n");
        board.put(zoneDir(0) + "temp", "80000\n");
        const Outcome r = child.finish();
        EXPECT_EQ(r.status, harness::statusOk) << r.err;
        const fftlog::Soak run = onlySoak(readFile(scratch.path(soakLog)));
        ASSERT_EQ(run.policies.size(), 1u);
        EXPECT_EQ(run.policies[0].number, 0);
        EXPECT_EQ(run.policies[0].topMHz, 1500);
        EXPECT_EQ(run.policies[0].limitMHz, 1500);
        EXPECT_EQ(run.policies[0].governor, "ondemand");
        ASSERT_EQ(run.zones.size(), 1u);
        EXPECT_EQ(run.zones[0].type, "cpu-thermal");
        EXPECT_EQ(run.zones[0].tripTenths, 800);
        int dropped = -1, tripped = -1;
        for (std::size_t i = 0; i < run.rows.size(); ++i) {
            const fftlog::SoakRow& row = run.rows[i];
            if (row.phase == 1 && dropped < 0 &&
                readingOf(run, i, fftlog::SoakColumn::policy) == 1000)
                dropped = row.second;
            if (row.phase == 1 && tripped < 0 && readingOf(run, i, fftlog::SoakColumn::zone) == 800)
                tripped = row.second;
        }
        if (dropped < 0 || tripped < 0)
            continue;
        EXPECT_GE(dropped, 2);
        char line[256];
        std::snprintf(line, sizeof line, soakformat::throttleClockFormat, dropped, 1000L, 1500L);
        EXPECT_EQ(summaryLine(run, soakformat::throttlePrefix) + "\n", line);
        std::snprintf(line, sizeof line, soakformat::tripFormat, tripped, 80.0, 0, 80.0);
        EXPECT_EQ(summaryLine(run, soakformat::tripPrefix) + "\n", line);
        EXPECT_TRUE(run.summary.sustainedValid);
        EXPECT_GT(run.summary.sustained, 0);
        expectFftlogShades(scratch, run, dropped, tripped);
        return;
    }
    ADD_FAILURE() << "the soak ended before the board was changed, three times";
}

} // namespace
