// The frame in hostile environments: a log that another run holds, a
// console that stalls or whose reader has quit, closed standard streams, a
// log that cannot be opened, a full disk and a file size limit.  Each case
// names the exit status, the lines on stderr, and what the console and the
// log must hold: a run is never lost from the log, and no failure is silent.
// Every case runs standinbench, the frame with a sweep that costs no
// transform; the cases whose proof is the real sweep's report in the log run
// basebench and blockbench too.
#include "harness/harness.hpp"
#include "kit/skip.hpp"
#include "runs.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using namespace testing_support;

// What a case prepares and what its driver works on.
struct Prepared {
    const ProgramCase& program;
    const Scratch& scratch;
    Command command;
    std::string before; // the log's text before the run
    int heldLock = -1;  // a descriptor of the log on which the test holds the lock
    // The copy of the program that a run as nobody starts.
    std::unique_ptr<ReachableCopy> copy;

    std::string log() const { return readFile(scratch.path(logName)); }
    ~Prepared()
    {
        if (heldLock >= 0)
            close(heldLock);
    }
};

// The sizes of the console's and the log's header, which the program writes
// and flushes before its sweep: from the host texts that it reads too.
constexpr std::size_t dateSize = 25; // "Mon Dec 21 09:00:51 2026\n"
std::size_t consoleHeaderSize(const ProgramCase& program)
{
    return consoleHead(program.title, hostFile("/proc/cpuinfo"), hostFile("/proc/version")).size() +
           dateSize + 1;
}
std::size_t logHeaderSize(const ProgramCase& program)
{
    return logHead(program.title, hostFile("/proc/cpuinfo"), hostFile("/proc/version")).size() +
           dateSize + 1;
}

// A report is about 1000 bytes: room for the header and half a report holds
// the header however the host texts vary, but never the report.
constexpr std::size_t halfReport = 500;

// Whether the log holds a whole report after `before`.
bool reportLogged(const Prepared& s)
{
    const std::string log = s.log();
    return log.size() > s.before.size() &&
           log.find(logformat::endPrefix, s.before.size()) != std::string::npos &&
           log.compare(log.size() - 2, 2, "\n\n") == 0;
}

// What the console must show, and what the log must hold after the run.
enum class Console { report, prompt, unchecked };
enum class Log {
    oneRun, // the earlier text, then exactly one whole run
    // Standard error is the log: the earlier text, then one whole run, with
    // the lines of stderr before and after it but none inside a run.
    oneRunAmidErr,
    cutAtLimit, // the earlier text and one run, cut at the file size limit
    asBefore,   // untouched (or absent)
    unchecked,  // not a file that can be read back
};

struct Hostile {
    const char* name;
    void (*prepare)(Prepared&);
    // Drives a started child (nullptr: run it to its end).
    Outcome (*drive)(Running&, Prepared&);
    int status;
    // stderr, "{program}" standing for the program's name and "{reason}" for
    // strerror(error).
    const char* err;
    int error;
    Console console;
    Log log;
    // Whether the case also runs the real programs: only where the real
    // sweep's own output is what it proves.
    bool realPrograms = false;
    // The program the case runs in place of the stand-in.
    const ProgramCase* only = nullptr;
};

void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

std::string expand(std::string text, const std::string& program, int error)
{
    const auto put = [&text](const std::string& key, const std::string& value) {
        for (std::size_t at; (at = text.find(key)) != std::string::npos;)
            text.replace(at, key.size(), value);
    };
    put("{program}", program);
    put("{reason}", std::strerror(error));
    return text;
}

const char* const waits = "{program}: FFT-tests.txt: in use by another run; waiting for it to "
                          "finish\n";
std::string waitsLine(const ProgramCase& program) { return expand(waits, program.name, 0); }

// Another run holds the log: the program says that it waits, touches
// nothing, and runs once the lock is free.  Its console stalls meanwhile, so
// the report must reach the log before the console.
void holdTheLock(Prepared& s)
{
    s.before = "text of an earlier run\n";
    writeFile(s.scratch.path(logName), s.before);
    s.heldLock = open(s.scratch.path(logName).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(s.heldLock, 0);
    ASSERT_EQ(flock(s.heldLock, LOCK_EX), 0);
}

void lockedLogAndStalledConsole(Prepared& s)
{
    holdTheLock(s);
    s.command.stdoutRoom = consoleHeaderSize(s.program) + halfReport;
}

Outcome releaseTheLockWhenItWaits(Running& child, Prepared& s)
{
    const std::string line = waitsLine(s.program);
    child.waitUntil(
        [&](const Outcome& o) {
            return o.err.find(line) != std::string::npos || s.log() != s.before;
        },
        runLimitMs());
    EXPECT_EQ(child.sofar().err, line) << "the program did not say that it waits";
    EXPECT_EQ(s.log(), s.before) << "the program wrote to a log that another run holds";
    close(s.heldLock);
    s.heldLock = -1;
    EXPECT_TRUE(child.waitUntil([&](const Outcome&) { return reportLogged(s); }, runLimitMs()))
        << "the report did not reach the log while the console stalled";
    return child.finish();
}

void pagerQuit(Prepared& s) { s.command.stdoutReaderGone = true; }
void stdoutClosed(Prepared& s) { s.command.closeStdout = true; }
// With stderr closed, a log opened as descriptor 2 would take the line that
// says the run waits.
void stdinAndStderrClosedLockedLog(Prepared& s)
{
    s.command.closeStdin = true;
    s.command.closeStderr = true;
    holdTheLock(s);
}

// Whether /proc/locks shows process pid waiting for a flock lock (on the
// file of that inode, when one is given).
bool waitsForAFlock(pid_t pid, ino_t inode = 0)
{
    std::istringstream locks(readFile("/proc/locks"));
    for (std::string line; std::getline(locks, line);) {
        std::istringstream words(line);
        std::string number, arrow, kind, mode, access, file;
        long holder = 0;
        if (words >> number >> arrow >> kind >> mode >> access >> holder >> file && arrow == "->" &&
            kind == "FLOCK" && holder == pid &&
            (inode == 0 || file.substr(file.rfind(':') + 1) == std::to_string(inode)))
            return true;
    }
    return false;
}

// Whether `done` came true within the run's limit, waiting on after the
// child has closed its outputs (they may be the log itself).
template <class Done> bool waitOn(Running& child, Done done)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(runLimitMs());
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (!child.waitUntil([&](const Outcome&) { return done(); }, 20))
            poll(nullptr, 0, 20);
    }
    return true;
}

Outcome releaseTheLockWhenItBlocks(Running& child, Prepared& s)
{
    EXPECT_TRUE(waitOn(child, [&] { return waitsForAFlock(child.pid()); }))
        << "the program did not wait for the lock";
    EXPECT_EQ(s.log(), s.before) << "the program wrote to a log that another run holds";
    close(s.heldLock);
    s.heldLock = -1;
    return child.finish();
}

// While the program waits for the lock, the log goes away (removed, or
// renamed by a log rotation) and a run started afterwards makes a new one
// and holds it; then the old lock is freed.  The program must leave the old
// file alone, wait for the new log's lock, and add its run there.
Outcome moveTheLogWhileItWaits(Running& child, Prepared& s, const char* rotatedTo)
{
    const std::string line = waitsLine(s.program);
    const std::string path = s.scratch.path(logName);
    child.waitUntil(
        [&](const Outcome& o) {
            return o.err.find(line) != std::string::npos || s.log() != s.before;
        },
        runLimitMs());
    EXPECT_EQ(child.sofar().err, line) << "the program did not say that it waits";
    const std::string old = s.before;
    const std::string rotated = rotatedTo != nullptr ? s.scratch.path(rotatedTo) : "";
    EXPECT_EQ(rotatedTo != nullptr ? rename(path.c_str(), rotated.c_str()) : unlink(path.c_str()),
              0);
    s.before = "text of a run started afterwards\n";
    writeFile(path, s.before);
    const int newer = open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct stat made {};
    EXPECT_TRUE(newer >= 0 && flock(newer, LOCK_EX) == 0 && fstat(newer, &made) == 0);
    close(s.heldLock);
    s.heldLock = newer;
    const auto oldUntouched = [&] { return rotated.empty() || readFile(rotated) == old; };
    EXPECT_TRUE(child.waitUntil(
        [&](const Outcome&) {
            return waitsForAFlock(child.pid(), made.st_ino) || s.log() != s.before ||
                   !oldUntouched();
        },
        runLimitMs()))
        << "the program did not wait for the new log";
    EXPECT_EQ(s.log(), s.before) << "the program wrote to a log that another run holds";
    close(s.heldLock);
    s.heldLock = -1;
    const Outcome r = child.finish();
    EXPECT_TRUE(oldUntouched()) << "the program wrote into the log rotated away";
    return r;
}
Outcome removeTheLogWhileItWaits(Running& child, Prepared& s)
{
    return moveTheLogWhileItWaits(child, s, nullptr);
}
Outcome rotateTheLogWhileItWaits(Running& child, Prepared& s)
{
    return moveTheLogWhileItWaits(child, s, "FFT-tests.txt.1");
}

// Standard output is the log itself: "basebench >> FFT-tests.txt" appends to
// it, "> FFT-tests.txt" empties it first (the shell does, before the program
// starts).  Either way the log gets the run once, as the log's text, with no
// console copy.
void stdoutAppendsToTheLog(Prepared& s)
{
    s.before = "text of an earlier run\n";
    writeFile(s.scratch.path(logName), s.before);
    s.command.stdoutPath = s.scratch.path(logName);
}
void stdoutTruncatesTheLog(Prepared& s)
{
    stdoutAppendsToTheLog(s);
    s.command.stdoutTruncates = true;
    s.before.clear();
}

// "program >> FFT-tests.txt 2>&1" while another run holds the log: the line
// that says it waits would land inside that run.
void stdoutAndStderrAppendToTheLockedLog(Prepared& s)
{
    holdTheLock(s);
    s.command.stdoutPath = s.scratch.path(logName);
    s.command.stderrToStdout = true;
}
// "program > FFT-tests.txt 2>&1" with a wrong pass: the last line, written
// at the shell's offset, would land over the start of the run.
void stdoutAndStderrTruncateTheLog(Prepared& s)
{
    stdoutTruncatesTheLog(s);
    s.command.stderrToStdout = true;
}

// A log that is not a regular file keeps nothing of what is written to it.
void logIsADevice(Prepared& s)
{
    ASSERT_EQ(symlink("/dev/full", s.scratch.path(logName).c_str()), 0);
    s.command.input = "\n";
}
void logIsAFifo(Prepared& s)
{
    ASSERT_EQ(mkfifo(s.scratch.path(logName).c_str(), 0644), 0);
    s.command.input = "\n";
}
// The earlier text fits under the limit, the header does not.
void fileSizeLimitAtTheHeader(Prepared& s)
{
    s.before = "text of an earlier run\n";
    writeFile(s.scratch.path(logName), s.before);
    s.command.fileSizeLimit = static_cast<long long>(s.before.size() + halfReport / 10);
}
// The header fits under the limit, the report does not.
void fileSizeLimitAtTheReport(Prepared& s)
{
    s.before = "text of an earlier run\n";
    writeFile(s.scratch.path(logName), s.before);
    s.command.fileSizeLimit =
        static_cast<long long>(s.before.size() + logHeaderSize(s.program) + halfReport);
}
void logIsAFolder(Prepared& s)
{
    ASSERT_EQ(mkdir(s.scratch.path(logName).c_str(), 0755), 0);
    s.command.input = "\n";
}
// Run as nobody when the test runs as root (whom no mode stops), from a copy
// of the program that nobody can reach.
void runAsNobody(Prepared& s)
{
    s.copy = std::make_unique<ReachableCopy>(s.program.path);
    ASSERT_FALSE(s.copy->path().empty()) << "cannot copy " << s.program.path << " to /tmp";
    s.command.argv = programWords(s.copy->path());
    s.command.unprivileged = true;
}
void readOnlyFolder(Prepared& s)
{
    ASSERT_EQ(chmod(s.scratch.dir().c_str(), 0555), 0);
    runAsNobody(s);
}
void logNotWritable(Prepared& s)
{
    s.before = "text of an earlier run\n";
    writeFile(s.scratch.path(logName), s.before);
    ASSERT_EQ(chmod(s.scratch.path(logName).c_str(), 0444), 0);
    ASSERT_EQ(chmod(s.scratch.dir().c_str(), 0755), 0);
    runAsNobody(s);
}
void logInAMissingFolder(Prepared& s)
{
    ASSERT_EQ(symlink("missing/FFT-tests.txt", s.scratch.path(logName).c_str()), 0);
}

const char* const noLines = "";
const char* const cannotOpen = "{program}: FFT-tests.txt: cannot open: {reason}\n";
const char* const stdoutIsTheLog =
    "{program}: standard output is FFT-tests.txt: the run goes to it once, as the log\n";
const char* const notRegular = "{program}: FFT-tests.txt: cannot open: not a regular file\n";

const Hostile hostiles[] = {
    {"LockedLogAndStalledConsole", lockedLogAndStalledConsole, releaseTheLockWhenItWaits,
     harness::statusOk,
     "{program}: FFT-tests.txt: in use by another run; waiting for it to finish\n", 0,
     Console::report, Log::oneRun},
    // The console gone at once: the real sweep's report reaches the log.
    {"PagerQuit", pagerQuit, nullptr, harness::statusWriteFailed,
     "{program}: standard output: cannot write the header: {reason}\n", EPIPE, Console::unchecked,
     Log::oneRun, true},
    {"StdoutClosed", stdoutClosed, nullptr, harness::statusOk, noLines, 0, Console::unchecked,
     Log::oneRun},
    // stderr is closed: the test sees no line, and none may land in the log.
    {"StdinAndStderrClosedLockedLog", stdinAndStderrClosedLockedLog, releaseTheLockWhenItBlocks,
     harness::statusOk, noLines, 0, Console::report, Log::oneRun},
    {"LogIsADevice", logIsADevice, nullptr, harness::statusLogUnopened, notRegular, 0,
     Console::prompt, Log::unchecked},
    {"LogIsAFifo", logIsAFifo, nullptr, harness::statusLogUnopened, notRegular, 0, Console::prompt,
     Log::unchecked},
    {"FileSizeLimitAtTheHeader", fileSizeLimitAtTheHeader, nullptr, harness::statusWriteFailed,
     "{program}: FFT-tests.txt: cannot write the header: {reason}\n", EFBIG, Console::report,
     Log::cutAtLimit},
    {"FileSizeLimitAtTheReport", fileSizeLimitAtTheReport, nullptr, harness::statusWriteFailed,
     "{program}: FFT-tests.txt: cannot write the report: {reason}\n", EFBIG, Console::report,
     Log::cutAtLimit},
    {"LogIsAFolder", logIsAFolder, nullptr, harness::statusLogUnopened, cannotOpen, EISDIR,
     Console::prompt, Log::unchecked},
    {"ReadOnlyFolder", readOnlyFolder, nullptr, harness::statusLogUnopened, cannotOpen, EACCES,
     Console::prompt, Log::asBefore},
    {"LogNotWritable", logNotWritable, nullptr, harness::statusLogUnopened, cannotOpen, EACCES,
     Console::prompt, Log::asBefore},
    {"LogInAMissingFolder", logInAMissingFolder, nullptr, harness::statusLogUnopened, cannotOpen,
     ENOENT, Console::prompt, Log::unchecked},
    {"LogRemovedWhileWaiting", holdTheLock, removeTheLogWhileItWaits, harness::statusOk, waits, 0,
     Console::report, Log::oneRun},
    {"LogRotatedWhileWaiting", holdTheLock, rotateTheLogWhileItWaits, harness::statusOk, waits, 0,
     Console::report, Log::oneRun},
    {"StdoutAppendsToTheLog", stdoutAppendsToTheLog, nullptr, harness::statusOk, stdoutIsTheLog, 0,
     Console::unchecked, Log::oneRun},
    {"StdoutTruncatesTheLog", stdoutTruncatesTheLog, nullptr, harness::statusOk, stdoutIsTheLog, 0,
     Console::unchecked, Log::oneRun},
    {"StdoutAndStderrAppendToTheLockedLog", stdoutAndStderrAppendToTheLockedLog,
     releaseTheLockWhenItBlocks, harness::statusOk, stdoutIsTheLog, 0, Console::unchecked,
     Log::oneRunAmidErr},
    {"StdoutAndStderrTruncateTheLogWrongPass", stdoutAndStderrTruncateTheLog, nullptr,
     harness::statusWrongResult,
     "{program}: standard output is FFT-tests.txt: the run goes to it once, as the log\n"
     "{program}: wrong results: 1 size and precision with a check outside the limits, named "
     "after the report\n",
     0, Console::unchecked, Log::oneRunAmidErr, false, &wrongBench},
};

class HostileTest : public ::testing::TestWithParam<std::tuple<ProgramCase, Hostile>> {};

TEST_P(HostileTest, NoRunLostNoFailureSilent)
{
    const auto& [program, hostile] = GetParam();
    Scratch scratch;
    ASSERT_FALSE(scratch.dir().empty());
    Prepared s{program, scratch, {}, {}, -1, nullptr};
    s.command.argv = programWords(program.path);
    s.command.cwd = scratch.dir();
    hostile.prepare(s);
    if (::testing::Test::HasFatalFailure())
        return;

    Running child(s.command);
    ASSERT_TRUE(child.started());
    const Outcome r = hostile.drive != nullptr ? hostile.drive(child, s) : child.finish();
    if (r.status == runnerCannotDropPrivileges)
        FFTBENCH_SKIP(Lack::privilege,
                      "running as root and cannot drop to nobody here: a root run may write "
                      "anywhere, so this unwritable log cannot be made");
    ASSERT_NE(r.status, 127) << "the program could not be started: " << s.command.argv.back();

    EXPECT_EQ(r.signal, 0) << "ended by signal " << r.signal << " (" << strsignal(r.signal) << ")";
    EXPECT_EQ(r.status, hostile.status);
    const std::string err = expand(hostile.err, program.name, hostile.error);
    EXPECT_EQ(besideConditionsPointer(r.err, program.name),
              hostile.log == Log::oneRunAmidErr ? "" : err);

    std::string expectedLog;
    switch (hostile.console) {
    case Console::report:
        expectedLog = s.before + checkConsole(r.out, program.title, printedCpuinfo(r.out),
                                              hostFile("/proc/version"), checksOf(program));
        break;
    case Console::prompt:
        EXPECT_EQ(r.out, "Cannot open results file \n\n Press Enter\n");
        break;
    case Console::unchecked:
        break;
    }

    // Not read back where the log is not a file (/dev/full reads endless zeros).
    const std::string log = hostile.log == Log::unchecked ? "" : s.log();
    switch (hostile.log) {
    case Log::oneRun:
        if (!expectedLog.empty()) {
            EXPECT_EQ(log, expectedLog);
        } else {
            ASSERT_EQ(log.substr(0, s.before.size()), s.before);
            std::size_t pos = s.before.size();
            checkLogRun(log, pos, program.title, checksOf(program));
            EXPECT_EQ(pos, log.size()) << "more than one run in the log:\n" << log.substr(pos);
        }
        break;
    case Log::oneRunAmidErr: {
        ASSERT_EQ(log.substr(0, s.before.size()), s.before);
        std::size_t pos = log.find(rule + "\n", s.before.size());
        ASSERT_NE(pos, std::string::npos) << log;
        std::string lines = log.substr(s.before.size(), pos - s.before.size());
        checkLogRun(log, pos, program.title, checksOf(program),
                    hostile.only == &wrongBench ? wrongBenchVerdict() : "");
        EXPECT_EQ(besideConditionsPointer(lines + log.substr(pos), program.name), err)
            << "stderr's lines in the log, outside the run";
        break;
    }
    case Log::cutAtLimit:
        ASSERT_FALSE(expectedLog.empty());
        EXPECT_EQ(log, expectedLog.substr(0, static_cast<std::size_t>(s.command.fileSizeLimit)));
        EXPECT_LT(log.size(), expectedLog.size());
        break;
    case Log::asBefore:
        EXPECT_EQ(log, s.before);
        break;
    case Log::unchecked:
        break;
    }
}

// Every case with the stand-in; the cases that say so with the real programs
// too, on the host.  Under an emulator, where a real sweep costs half a
// minute, the suite's one run of each program (the runs.* fixture) shows
// the target's real report, and the stand-in, built for the target from the
// same frame, the case.
std::vector<std::tuple<ProgramCase, Hostile>> hostileRuns()
{
    std::vector<std::tuple<ProgramCase, Hostile>> runs;
    for (const Hostile& h : hostiles) {
        runs.emplace_back(h.only != nullptr ? *h.only : standIn, h);
        if (h.realPrograms && !emulated())
            for (const ProgramCase& p : programs)
                runs.emplace_back(p, h);
    }
    return runs;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, HostileTest, ::testing::ValuesIn(hostileRuns()),
    [](const ::testing::TestParamInfo<std::tuple<ProgramCase, Hostile>>& tested) {
        return std::string(std::get<0>(tested.param).name) + "_" + std::get<1>(tested.param).name;
    });

// Two runs of one program in one folder.  The first holds the log until the
// test reads its console, which stalls once its report is in the log; the
// second, started then, must say that it waits and write nothing until the
// first has ended.  So the log holds the first run whole and then the
// second, and the second's sweep began after the first run had ended: the
// order is the test's doing, not the scheduler's.
TEST(TwoRuns, TheSecondWaitsForTheFirst)
{
    // On the host a real program (blockbench, when it is built: the quicker
    // of the two); under an emulator, where a real sweep costs half a
    // minute, the stand-in, whose frame and lock are the programs' own.
    const ProgramCase& program = emulated() ? standIn : programs[std::size(programs) - 1];
    Scratch scratch;
    ASSERT_FALSE(scratch.dir().empty());
    const std::string path = scratch.path(logName);
    Command command;
    command.argv = programWords(program.path);
    command.cwd = scratch.dir();
    Command stalled = command;
    stalled.stdoutRoom = consoleHeaderSize(program) + halfReport;

    Running first(stalled);
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.waitUntil(
        [&](const Outcome&) {
            const std::string log = readFile(path);
            return log.find(logformat::endPrefix) != std::string::npos &&
                   log.compare(log.size() - 2, 2, "\n\n") == 0;
        },
        runLimitMs()))
        << "the first run's report did not reach the log";
    Running second(command);
    ASSERT_TRUE(second.started());
    EXPECT_TRUE(second.waitUntil(
        [&](const Outcome& o) { return o.err.find(waitsLine(program)) != std::string::npos; },
        runLimitMs()))
        << "the second run did not say that it waits";
    const std::string firstRun = readFile(path);

    const Outcome a = first.finish();
    const Outcome b = second.finish();
    EXPECT_EQ(a.status, harness::statusOk);
    EXPECT_EQ(besideConditionsPointer(a.err, program.name), "");
    EXPECT_EQ(b.status, harness::statusOk);
    EXPECT_EQ(besideConditionsPointer(b.err, program.name), waitsLine(program));
    const std::string version = hostFile("/proc/version");
    EXPECT_EQ(firstRun,
              checkConsole(a.out, program.title, printedCpuinfo(a.out), version, checksOf(program)))
        << "the log held more or less than the first run while the second waited";
    EXPECT_EQ(readFile(path), firstRun + checkConsole(b.out, program.title, printedCpuinfo(b.out),
                                                      version, checksOf(program)));
}

} // namespace
