// The conditions end to end: a built program run with a fake board
// bind-mounted over /sys in a private mount namespace.  A steady board
// gives a steady run's text; a board held at a low clock, a throttled and
// hot one, and one whose clock drops while the sweep runs each give their
// lines after the report, on the console and in the log alike, one line on
// standard error that points to them, and the exit status of a good run.
// The stand-in's sweep is the frame's own; its transform costs nothing.
#include "harness/conditions.hpp"
#include "kit/fakeboard.hpp"
#include "kit/mounts.hpp"
#include "kit/skip.hpp"
#include "runs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace testing_support;

// A scratch folder with a fake board in it, and the command that runs the
// stand-in over it.
struct BoardRun {
    Scratch scratch;
    FakeBoard board{scratch.path("board")};
    Command command;

    explicit BoardRun(bool unchanged)
    {
        board.clock("ondemand", 1500000, 1500000, 1500000);
        board.zone(0, "cpu-thermal", 45000, 80000);
        board.throttled("0");
        command.argv = privateMounts(
            "/sys", {"sh", "-c", "mount --bind \"$0\" /sys && exec \"$@\"", board.path("sys")},
            unchanged);
        for (const std::string& word : programArgv(standIn))
            command.argv.push_back(word);
        command.cwd = scratch.dir();
    }
};

// The line on standard error for the condition lines of this console.
std::string pointer(const std::string& console)
{
    int lines = 0;
    std::size_t pos = 0;
    while (pos < console.size()) {
        const std::string line = takeLine(console, pos);
        for (const logformat::ConditionKind& kind : logformat::conditionKinds)
            lines += line.rfind(kind.prefix, 0) == 0;
    }
    if (lines == 0)
        return "";
    char text[256];
    std::snprintf(text, sizeof text, logformat::conditionsPointerFormat, standIn.name, lines,
                  lines == 1 ? "" : "s", lines == 1 ? "s" : "");
    return text;
}

// The run's console, log, standard error and status, with these condition
// lines (besides those that depend on the machine).
void expectRun(const Outcome& r, const Scratch& scratch, const std::string& conditions)
{
    EXPECT_EQ(r.status, harness::statusOk) << r.err;
    const std::string log = checkConsole(r.out, standIn.title, printedCpuinfo(r.out),
                                         hostFile("/proc/version"), exactChecks, "", conditions);
    EXPECT_EQ(readFile(scratch.path(logName)), log);
    EXPECT_EQ(r.err, pointer(r.out));
}
void expectRun(const Outcome& r, const BoardRun& run, const std::string& conditions)
{
    expectRun(r, run.scratch, conditions);
}

bool namespaceHere(bool& unchanged) { return mountNamespaceAvailable("/sys", unchanged); }

#define NEEDS_MOUNT_NAMESPACE(unchanged)                                                           \
    if (!namespaceHere(unchanged))                                                                 \
    FFTBENCH_SKIP(Lack::privilege,                                                                 \
                  "cannot bind a fake board over /sys in a private mount namespace here (needs "   \
                  "root, or user namespaces): the conditions are not run end to end")

struct BoardCase {
    const char* name;
    void (*make)(const FakeBoard&);
    const char* conditions;
};

const BoardCase boardCases[] = {
    {"steady board at its top clock", [](const FakeBoard&) {}, ""},
    {"board held at a low clock",
     [](const FakeBoard& b) { b.clock("powersave", 600000, 1500000, 1500000); },
     " Clock below its top: 600 MHz of 1500 MHz at every size; governor powersave, limit 1500 "
     "MHz\n"},
    {"throttled, hot board",
     [](const FakeBoard& b) {
         b.throttled("50005");
         b.zone(0, "cpu-thermal", 83000, 80000);
     },
     " Firmware throttling: under-voltage, throttled at every size\n"
     " Hot: 83 \u00b0C in cpu-thermal, at or above its limit of 80 \u00b0C, at every size\n"},
};

TEST(ConditionsRun, FakeBoards)
{
    bool unchanged = false;
    NEEDS_MOUNT_NAMESPACE(unchanged);
    for (const BoardCase& c : boardCases) {
        SCOPED_TRACE(c.name);
        BoardRun run(unchanged);
        c.make(run.board);
        expectRun(runCommand(run.command), run, c.conditions);
    }
}

// The reads of one file so far, counted from inotify's open and close
// events (which alternate, so none is merged with the one before).
struct Reads {
    int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    int closes = 0;
    ~Reads()
    {
        if (fd >= 0)
            close(fd);
    }
    bool watch(const std::string& path)
    {
        return fd >= 0 && inotify_add_watch(fd, path.c_str(), IN_OPEN | IN_CLOSE_NOWRITE) >= 0;
    }
    // Counts what has come; waits up to waitMs for more.
    void count(int waitMs)
    {
        pollfd p{fd, POLLIN, 0};
        if (waitMs > 0 && poll(&p, 1, waitMs) <= 0)
            return;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < got;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                closes += (e->mask & IN_CLOSE_NOWRITE) != 0;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
    }
    // Stops the running child (SIGSTOP) once it has read the watched file
    // `n` times and returns how many times it had read it then; -1 where
    // it did not read it so often within the run's limit or did not stop.
    int whenStopped(Running& child, int n)
    {
        for (int waited = 0; closes < n && waited < runLimitMs(); waited += 100)
            count(100);
        if (closes < n)
            return -1;
        kill(child.pid(), SIGSTOP);
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(child.pid()), &info, WSTOPPED | WNOWAIT) != 0)
            return -1;
        count(0);
        return closes;
    }
};

// The clock drops from its top to 600 MHz while the sweep runs.  The test
// stops the program once it has read the clock three times (the snapshot
// before the sweep and both around the first size and precision), changes
// the file while it is stopped, and lets it go on: the first size keeps its
// top clock, the last sizes get the low one.  Should the program have read
// the clock of its last size before it stopped, the case is tried again.
TEST(ConditionsRun, ClockChangedDuringTheSweep)
{
    bool unchanged = false;
    NEEDS_MOUNT_NAMESPACE(unchanged);
    const std::string head = " Clock below its top: 600 MHz of 1500 MHz at ";
    const std::string tail = "1024K DP; governor ondemand, limit 1500 MHz\n";
    for (int attempt = 0; attempt < 3; ++attempt) {
        BoardRun run(unchanged);
        const std::string clockFile = run.board.path(std::string(policyDir) + "scaling_cur_freq");
        Reads reads;
        ASSERT_TRUE(reads.watch(clockFile)) << "inotify: " << std::strerror(errno);
        Running child(run.command);
        ASSERT_TRUE(child.started());
        const int read = reads.whenStopped(child, 3);
        ASSERT_GE(read, 3) << "the program never read its clock three times, or did not stop";
        const bool lastRead = read >= harness::snapshotsPerRun - 1;
        run.board.put(std::string(policyDir) + "scaling_cur_freq", "600000\n");
        kill(child.pid(), SIGCONT);
        const Outcome r = child.finish();
        if (lastRead)
            continue;
        const std::size_t at = r.out.find(head);
        ASSERT_NE(at, std::string::npos) << r.out;
        std::size_t pos = at;
        const std::string line = takeLine(r.out, pos);
        EXPECT_NE(line.find(tail), std::string::npos) << line;
        EXPECT_EQ(line.find(logformat::everySize), std::string::npos) << line;
        EXPECT_NE(line.compare(head.size(), 3, "1K "), 0) << "the first size kept its clock";
        EXPECT_NE(line.compare(head.size(), 3, "1K-"), 0) << "the first size kept its clock";
        expectRun(r, run, line);
        return;
    }
    ADD_FAILURE() << "the program read its last clock before it could be stopped, three times";
}

// A fake board of two kinds of core over this machine's processors: those
// below the middle one of the processors the test may use little
// (Cortex-A7), the others big (Cortex-A15), named so in its /proc/cpuinfo,
// which is bound over the machine's, and in its /sys, bound over /sys.
struct TwoKindsRun {
    Scratch scratch;
    FakeBoard board{scratch.path("board")};
    int count = 0, split = 0;
    int little = -1, big = -1; // a processor of each kind that the test may use

    TwoKindsRun()
    {
        cpu_set_t allowed;
        std::vector<int> mine;
        if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                if (CPU_ISSET(cpu, &allowed))
                    mine.push_back(cpu);
        if (mine.size() < 2)
            return;
        count = std::max(static_cast<int>(sysconf(_SC_NPROCESSORS_CONF)), mine.back() + 1);
        split = mine[mine.size() / 2];
        little = mine.front();
        big = mine.back();
        board.twoKinds(count, split);
        board.throttled("0");
    }
    // The words run on the board.
    Command command(bool unchanged, const std::vector<std::string>& words) const
    {
        Command c;
        c.argv = privateMounts(std::vector<std::string>{"/sys", "/proc"},
                               {"sh", "-c",
                                "mount --bind \"$0\" /sys && mount --bind \"$1\" /proc/cpuinfo && "
                                "shift && exec \"$@\"",
                                board.path("sys"), board.path(cpuinfoPath)},
                               unchanged);
        c.argv.insert(c.argv.end(), words.begin(), words.end());
        c.cwd = scratch.dir();
        return c;
    }
    // The stand-in run on the board, pinned to one processor.
    Command command(bool unchanged, int cpu) const
    {
        std::vector<std::string> words = {"taskset", "-c", std::to_string(cpu)};
        for (const std::string& word : programArgv(standIn))
            words.push_back(word);
        return command(unchanged, words);
    }
    // "Cortex-A7 (4 of the 8 processors)"
    std::string kind(bool isBig) const
    {
        return std::string(isBig ? "Cortex-A15" : "Cortex-A7") + " (" +
               std::to_string(isBig ? count - split : split) + " of the " +
               std::to_string(count) + " processors)";
    }
};

Command commandOf(const std::vector<std::string>& argv)
{
    Command c;
    c.argv = argv;
    return c;
}

bool tasksetHere() { return runCommand(commandOf({"taskset", "-p", std::to_string(getpid())})).status == 0; }

#define NEEDS_TWO_KINDS(unchanged, run)                                                            \
    bool unchanged = false;                                                                        \
    if (!namespaceHere(unchanged) || !mountNamespaceAvailable("/proc", unchanged))                 \
        FFTBENCH_SKIP(Lack::privilege, "cannot bind a fake board over /sys and /proc/cpuinfo in "  \
                                       "a private mount namespace here (needs root, or user "      \
                                       "namespaces)");                                             \
    if (!tasksetHere())                                                                            \
        FFTBENCH_SKIP(Lack::tool, "taskset (util-linux) is needed to pin the program");           \
    const TwoKindsRun run;                                                                         \
    if (run.little < 0)                                                                            \
    FFTBENCH_SKIP(Lack::build, "the test may use one processor only: no two kinds to pin to")

// Pinned to a processor of each kind, the run names that kind and how many
// processors are of it.
TEST(ConditionsRun, TwoKindsOfCorePinnedToEach)
{
    NEEDS_TWO_KINDS(unchanged, probe);
    for (const bool isBig : {false, true}) {
        SCOPED_TRACE(isBig ? "big" : "little");
        const TwoKindsRun run;
        const Outcome r = runCommand(run.command(unchanged, isBig ? run.big : run.little));
        expectRun(r, run.scratch,
                  " Kinds of core: the sweep ran on " + run.kind(isBig) + "\n");
    }
}

// Moved from the little kind to the big one mid-sweep: the test stops the
// program once it has read the firmware's flags twice (before the sweep
// and after the first size's passes), moves it with taskset -p while it is
// stopped and lets it go on.  The line names both kinds, the little one at
// the first sizes and the big one at the last.  Should the program have
// read the flags of its last size before it stopped, the case is tried
// again.
TEST(ConditionsRun, TwoKindsOfCoreMovedBetweenThemMidSweep)
{
    NEEDS_TWO_KINDS(unchanged, probe);
    const std::string head = " Kinds of core: the sweep moved between them: " + probe.kind(false) + " at 1K";
    const std::string big = "; " + probe.kind(true) + " at ";
    for (int attempt = 0; attempt < 3; ++attempt) {
        const TwoKindsRun run;
        Reads reads;
        ASSERT_TRUE(reads.watch(run.board.path(throttledPath))) << "inotify: " << std::strerror(errno);
        Running child(run.command(unchanged, run.little));
        ASSERT_TRUE(child.started());
        const int read = reads.whenStopped(child, 2);
        ASSERT_GE(read, 2) << "the program never read the firmware's flags twice, or did not stop";
        const bool lastRead = read >= harness::intervalsPerRun + 1;
        const Outcome moved = runCommand(
            commandOf({"taskset", "-p", "-c", std::to_string(run.big), std::to_string(child.pid())}));
        kill(child.pid(), SIGCONT);
        const Outcome r = child.finish();
        ASSERT_EQ(moved.status, 0) << moved.err;
        if (lastRead)
            continue;
        const std::size_t at = r.out.find(head);
        ASSERT_NE(at, std::string::npos) << r.out;
        std::size_t pos = at;
        const std::string line = takeLine(r.out, pos);
        const std::size_t middle = line.find(big);
        EXPECT_NE(middle, std::string::npos) << line;
        EXPECT_EQ(line.substr(line.size() - 9), "1024K DP\n") << line;
        EXPECT_EQ(line.substr(0, middle).find("1024K DP"), std::string::npos) << line;
        expectRun(r, run.scratch, line);
        return;
    }
    ADD_FAILURE() << "the program read its last flags before it could be stopped, three times";
}

// The kinds as corekinds lists them for scripts/benchmark.sh, on the same
// board: each kind with the processors of it that the test may use.
TEST(ConditionsRun, CorekindsListsTheKinds)
{
    NEEDS_TWO_KINDS(unchanged, run);
    const Outcome r = runCommand(run.command(unchanged, programWords(FFTBENCH_COREKINDS)));
    EXPECT_EQ(r.status, 0) << r.err;
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    std::string little, big;
    for (int cpu = 0; cpu < run.count; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
            (cpu < run.split ? little : big) += std::to_string(cpu) + " ";
    // The lists as ranges, back to the processors they name.
    std::string listed;
    std::size_t pos = 0;
    std::vector<std::string> names;
    while (pos < r.out.size()) {
        const std::string line = takeLine(r.out, pos);
        const std::size_t colon = line.find(": ");
        ASSERT_NE(colon, std::string::npos) << line;
        names.push_back(line.substr(0, colon));
        std::string cpus;
        for (std::size_t at = colon + 2; at < line.size() - 1;) {
            const std::size_t end = line.find_first_of(",\n", at);
            const std::string range = line.substr(at, end - at);
            const std::size_t dash = range.find('-');
            const int first = std::stoi(range.substr(0, dash));
            const int last = dash == std::string::npos ? first : std::stoi(range.substr(dash + 1));
            for (int cpu = first; cpu <= last; ++cpu)
                cpus += std::to_string(cpu) + " ";
            at = end + 1;
        }
        listed += cpus + "| ";
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Cortex-A7", "Cortex-A15"})) << r.out;
    EXPECT_EQ(listed, little + "| " + big + "| ") << r.out;
}

} // namespace
