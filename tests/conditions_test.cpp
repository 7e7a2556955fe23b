// The machine's conditions: their reading from fake trees of small files
// (a steady board, and each file damaged in every way), their judgement
// into the report's condition lines, and where the sweep takes its
// snapshots.
#include "harness/conditions.hpp"
#include "harness/harness.hpp"
#include "kit/fakeboard.hpp"
#include "kit/report.hpp"
#include "kit/skip.hpp"
#include "kit/standin_maths.hpp"
#include "reference/reference.hpp"
#include "scratch.hpp"
#include "support/clockchain.hpp"
#include "support/conditions.hpp"
#include "support/cores.hpp"
#include "support/logformat.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using support::Snapshot;
using support::Zones;
using testing_support::FakeBoard;
using testing_support::Scratch;

// --- reading ----------------------------------------------------------------

// A board at its top clock, cool, never throttled.
void steadyBoard(const FakeBoard& b)
{
    b.clock("ondemand", 1500000, 1500000, 1500000);
    b.put(std::string(testing_support::policyDir) + "stats/time_in_state",
          "600000 100\n1000000 20\n1500000 5000\n");
    b.zone(0, "cpu-thermal", 45000, 75000);
    b.throttled("0");
    b.put(testing_support::statPath,
          "cpu  100 0 50 1000 3 0 2 7 0 0\ncpu0 100 0 50 1000 3 0 2 7 0 0\nintr 1 2 3\n");
}

// One file the reading takes a figure from, whether the snapshot holds that
// figure as the steady board gives it, and values out of range that would
// make a condition if they were believed.  /proc/stat is long on a machine
// with many processors, and only its first line is read.
struct Reading {
    const char* name;
    std::string file;
    bool (*holds)(const Zones&, const Snapshot&);
    std::vector<std::string> outOfRange;
    bool firstLineOnly = false;
};

const std::string policy = testing_support::policyDir;
const std::string zone0 = testing_support::zoneDir(0);
const Reading readings[] = {
    {"scaling_cur_freq",
     policy + "scaling_cur_freq",
     [](const Zones&, const Snapshot& s) { return s.clock.curKHz == 1500000; },
     {"500\n"}},
    {"cpuinfo_max_freq",
     policy + "cpuinfo_max_freq",
     [](const Zones&, const Snapshot& s) { return s.clock.topKHz == 1500000; },
     {"200000000\n"}},
    {"scaling_max_freq",
     policy + "scaling_max_freq",
     [](const Zones&, const Snapshot& s) { return s.clock.limitKHz == 1500000; },
     {"0\n"}},
    {"scaling_governor",
     policy + "scaling_governor",
     [](const Zones&, const Snapshot& s) { return std::strcmp(s.clock.governor, "ondemand") == 0; },
     {std::string(40, 'g') + "\n"}},
    {"time_in_state",
     policy + "stats/time_in_state",
     [](const Zones&, const Snapshot& s) { return s.clock.states == 3; },
     {"500 100\n1500000 5000\n"}},
    {"temp",
     zone0 + "temp",
     [](const Zones& z, const Snapshot& s) {
         return z.watched[0] && s.tempValid[0] && s.tempMilli[0] == 45000;
     },
     {"250000\n"}},
    {"type",
     zone0 + "type",
     [](const Zones& z, const Snapshot&) {
         return !z.watched[0] || std::strcmp(z.type[0], "cpu-thermal") == 0;
     },
     {std::string(40, 't') + "\n"}},
    {"passive trip",
     zone0 + "trip_point_1_temp",
     [](const Zones& z, const Snapshot&) { return !z.watched[0] || z.limitMilli[0] == 75000; },
     {"5000\n"}},
    {"get_throttled",
     testing_support::throttledPath,
     [](const Zones&, const Snapshot& s) { return s.throttledValid && s.throttled == 0; },
     {"100000005\n"}},
    {"/proc/stat",
     testing_support::statPath,
     [](const Zones&, const Snapshot& s) {
         return s.statValid && s.stealTicks == 7 && s.totalTicks == 1162;
     },
     {"cpu  1 2 3 4 5 6 7 99999999999999999999999\n",
      // Each field within its range, their sum far beyond it: read as a
      // sum, nearly all of the processors' time stolen.
      "cpu  4611686018427387904 4611686018427387904 4611686018427387904 4611686018427387904 0 0 "
      "0 4611686018427387904 0 0\n"},
     true},
};

enum class Damage {
    none,
    missing,
    empty,
    garbage,
    huge,
    nul,
    lineAfter,
    unreadable,
    folder,
    pipe,
    outOfRange
};
const std::pair<Damage, const char*> damages[] = {
    {Damage::missing, "missing"},
    {Damage::empty, "empty"},
    {Damage::garbage, "garbage"},
    {Damage::huge, "huge"},
    {Damage::nul, "a NUL after its first line's text"},
    {Damage::lineAfter, "a line after its text"},
    {Damage::unreadable, "unreadable"},
    {Damage::folder, "a folder"},
    {Damage::pipe, "a pipe"},
    {Damage::outOfRange, "out of range"},
};

// Whether the damage leaves the file as good as steady: what follows the
// first line of /proc/stat is never read.
bool harmless(const Reading& r, Damage d)
{
    return r.firstLineOnly && (d == Damage::huge || d == Damage::lineAfter);
}

// Puts the damage in place of the file (the variant-th value out of range);
// false where it cannot be made here.
bool damage(const FakeBoard& b, const Reading& r, Damage d, std::size_t variant)
{
    const std::string file = b.path(r.file);
    std::string steady = testing_support::readFile(file);
    if (!steady.empty() && steady.back() == '\n')
        steady.pop_back();
    std::remove(file.c_str());
    switch (d) {
    case Damage::none:
    case Damage::missing:
        return true;
    case Damage::empty:
        b.put(r.file, "");
        return true;
    case Damage::garbage:
        b.put(r.file, "\x7f\x01 not a value\xff\n");
        return true;
    case Damage::huge:
        // The steady text, then more than any buffer holds before its
        // newline: what lies beyond the buffer is not known.
        b.put(r.file, steady + std::string(100000, ' ') + "\n");
        return true;
    case Damage::nul: {
        // "600000\0garbage": a number, then what no kernel writes.
        std::string text = steady;
        text.insert(std::min(steady.find('\n'), steady.size()), std::string("\0garbage", 8));
        b.put(r.file, text.append("\n"));
        return true;
    }
    case Damage::lineAfter:
        b.put(r.file, steady + "\ngarbage\n");
        return true;
    case Damage::unreadable:
        // Root reads any file whatever its mode: then a file whose reading
        // fails (EIO).
        if (geteuid() != 0) {
            b.put(r.file, "1\n");
            return chmod(file.c_str(), 0) == 0;
        }
        return access("/proc/self/mem", F_OK) == 0 && symlink("/proc/self/mem", file.c_str()) == 0;
    case Damage::folder:
        return mkdir(file.c_str(), 0755) == 0;
    case Damage::pipe:
        return mkfifo(file.c_str(), 0644) == 0;
    case Damage::outOfRange:
        b.put(r.file, r.outOfRange.at(variant));
        return true;
    }
    return false;
}

// A sweep of 2 s that saw this snapshot at every moment, the program alone
// on its processor throughout; basebench's order.
harness::SweepConditions still(const Zones& zones, const Snapshot& shot)
{
    harness::SweepConditions s{};
    s.zones = zones;
    for (int i = 0; i < harness::snapshotsPerRun; ++i) {
        Snapshot& each = s.shots[i];
        each = shot;
        const long long micros = 2'000'000LL * i / (harness::snapshotsPerRun - 1);
        each.timed = true;
        each.at = {static_cast<time_t>(100 + micros / 1'000'000),
                   static_cast<long>((micros % 1'000'000) * 1000)};
        each.usageValid = true;
        each.cpuMicros = micros;
        each.involuntary = 0;
    }
    for (int k = 0; k < harness::intervalsPerRun; ++k)
        s.intervals[k] = {k / 2, k % 2};
    return s;
}

TEST(ReadingConditions, SteadyBoard)
{
    Scratch scratch;
    const FakeBoard board(scratch.dir());
    steadyBoard(board);
    Zones zones{};
    Snapshot shot{};
    support::readZones(board.root().c_str(), zones);
    support::takeSnapshot(board.root().c_str(), zones, shot);
    for (const Reading& r : readings)
        EXPECT_TRUE(r.holds(zones, shot)) << r.name;
    EXPECT_TRUE(shot.clock.valid);
    EXPECT_EQ(shot.clock.policy, 0);
    EXPECT_EQ(shot.clock.stateKHz[2], 1500000);
    EXPECT_EQ(shot.clock.stateTicks[2], 5000);
    EXPECT_TRUE(shot.timed);
    EXPECT_TRUE(shot.usageValid);
    EXPECT_FALSE(zones.watched[1]);
    harness::formatConditions(still(zones, shot));
    EXPECT_STREQ(harness::conditionchars, "");
}

// The snapshot of a board whose zones are read as they are read before the
// sweep.
Snapshot shotOf(const FakeBoard& board, Zones& zones)
{
    Snapshot shot{};
    support::readZones(board.root().c_str(), zones);
    support::takeSnapshot(board.root().c_str(), zones, shot);
    return shot;
}

// The test's thread on the last processor it may use, and free again
// afterwards.
struct Pinned {
    cpu_set_t allowed{};
    int cpu = -1;
    bool pinned = false;
    Pinned()
    {
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
            return;
        for (int c = CPU_SETSIZE - 1; c >= 0 && cpu < 0; --c)
            if (CPU_ISSET(c, &allowed))
                cpu = c;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        pinned = cpu >= 0 && sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~Pinned()
    {
        if (pinned)
            sched_setaffinity(0, sizeof allowed, &allowed);
    }
};

// A board of two clusters: the processor the program runs on is on policy4,
// held low, every other one (cpu0 among them) on policy0 at its top.  The
// clock is that of the running processor's policy.  (Where the test may use
// cpu0 alone, the two cannot be told apart.)
TEST(ReadingConditions, TheClockOfTheRunningProcessorsPolicy)
{
    const Pinned on;
    ASSERT_TRUE(on.pinned) << "sched_setaffinity: " << std::strerror(errno);
    Scratch scratch;
    const FakeBoard board(scratch.dir());
    steadyBoard(board);
    board.policy(4, "powersave", 600000, 1200000, 1200000);
    board.processorOn(on.cpu, 4);
    Zones zones{};
    const Snapshot shot = shotOf(board, zones);
    EXPECT_EQ(shot.cpu, on.cpu);
    EXPECT_EQ(shot.clock.policy, 4);
    EXPECT_EQ(shot.clock.curKHz, 600000);
    EXPECT_EQ(shot.clock.topKHz, 1200000);
    EXPECT_STREQ(shot.clock.governor, "powersave");
}

// Which zones the snapshots read: those whose temperature can move the
// processor's clock (a passive trip point, or a type that names the
// processor), or every zone where none is known to.
struct ZoneLayout {
    const char* name;
    std::vector<std::pair<std::string, int>> zones; // type, passive trip (0: none)
    std::vector<int> watched;
};
const ZoneLayout zoneLayouts[] = {
    {"a Raspberry Pi", {{"cpu-thermal", 0}}, {0}},
    {"a laptop",
     {{"acpitz", 0},
      {"iwlwifi_1", 0},
      {"SEN1", 95000},
      {"TCPU", 0},
      {"pch_cannonlake", 0},
      {"x86_pkg_temp", 0}},
     {2, 3, 5}},
    {"a board of big and little cores",
     {{"soc-thermal", 0}, {"bigcore0-thermal", 0}, {"gpu-thermal", 0}, {"npu-thermal", 0}},
     {0, 1}},
    {"zones that name nothing known", {{"thermal", 0}, {"board", 0}}, {0, 1}},
};

TEST(ReadingConditions, TheZonesThatCanMoveTheClock)
{
    for (const ZoneLayout& layout : zoneLayouts) {
        SCOPED_TRACE(layout.name);
        Scratch scratch;
        const FakeBoard board(scratch.dir());
        for (std::size_t z = 0; z < layout.zones.size(); ++z)
            board.zone(static_cast<int>(z), layout.zones[z].first, 85000, layout.zones[z].second);
        Zones zones{};
        const Snapshot shot = shotOf(board, zones);
        std::vector<int> watched, read;
        for (int z = 0; z < support::maxZones; ++z) {
            if (zones.watched[z])
                watched.push_back(z);
            if (shot.tempValid[z])
                read.push_back(z);
        }
        EXPECT_EQ(watched, layout.watched);
        EXPECT_EQ(read, layout.watched);
    }
}

// The kinds of core of a board of eight processors, told apart by the first
// source that has a figure for every processor and more than one kind:
// their parts, Intel's two kinds, their capacities, their top clocks.
struct KindLayout {
    const char* name;
    void (*make)(const FakeBoard&);
    std::vector<int> kindOf; // processors 0 ... 7; none where no kinds are told apart
    std::vector<std::string> names;
};
void littleThenBig(const FakeBoard& b) { b.twoKinds(8, 4); }
// The same processors in the same files with one source's files gone.
void withoutCpuinfoParts(const FakeBoard& b)
{
    littleThenBig(b);
    b.cpuinfo("processor\t: 0\nvendor_id\t: GenuineIntel\n\n");
}
const std::vector<int> littleBig = {0, 0, 0, 0, 1, 1, 1, 1};
const KindLayout kindLayouts[] = {
    {"big and little cores named by their parts", littleThenBig, littleBig,
     {"Cortex-A7", "Cortex-A15"}},
    {"the kinds interleaved, each read from its own processor's section",
     [](const FakeBoard& b) {
         littleThenBig(b);
         std::string text;
         for (int cpu = 0; cpu < 8; ++cpu)
             text += FakeBoard::armProcessor(cpu, 0x41, cpu % 2 ? 0xd03 : 0xd08);
         b.cpuinfo(text);
     },
     {0, 1, 0, 1, 0, 1, 0, 1}, {"Cortex-A72", "Cortex-A53"}},
    {"a part that the table does not know, and another maker's",
     [](const FakeBoard& b) {
         littleThenBig(b);
         std::string text;
         for (int cpu = 0; cpu < 8; ++cpu)
             text += cpu < 4 ? FakeBoard::armProcessor(cpu, 0x41, 0xd99)
                             : FakeBoard::armProcessor(cpu, 0x51, 0x803);
         b.cpuinfo(text);
     },
     littleBig, {"implementer 0x41 part 0xd99", "Qualcomm part 0x803"}},
    {"one kind of part: the capacities do not count", 
     [](const FakeBoard& b) {
         littleThenBig(b);
         std::string text;
         for (int cpu = 0; cpu < 8; ++cpu)
             text += FakeBoard::armProcessor(cpu, 0x41, 0xd03);
         b.cpuinfo(text);
     },
     littleBig, {"capacity 446", "capacity 1024"}},
    {"Intel's two kinds",
     [](const FakeBoard& b) {
         withoutCpuinfoParts(b);
         b.put("sys/devices/cpu_core/cpus", "0-3\n");
         b.put("sys/devices/cpu_atom/cpus", "4-7\n");
     },
     littleBig, {"P-core", "E-core"}},
    {"their capacities where cpuinfo names no parts", withoutCpuinfoParts, littleBig,
     {"capacity 446", "capacity 1024"}},
    {"a processor without its part in cpuinfo",
     [](const FakeBoard& b) {
         littleThenBig(b);
         std::string text;
         for (int cpu = 0; cpu < 7; ++cpu)
             text += FakeBoard::armProcessor(cpu, 0x41, cpu < 4 ? 0xc07 : 0xc0f);
         b.cpuinfo(text);
     },
     littleBig, {"capacity 446", "capacity 1024"}},
    {"their top clocks where nothing else tells",
     [](const FakeBoard& b) {
         withoutCpuinfoParts(b);
         for (int cpu = 0; cpu < 8; ++cpu)
             std::remove(b.path("sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpu_capacity").c_str());
     },
     littleBig, {"top 1400 MHz", "top 2000 MHz"}},
    {"a desktop's favoured cores, within 10 % of each other: one kind",
     [](const FakeBoard& b) {
         withoutCpuinfoParts(b);
         for (int cpu = 0; cpu < 8; ++cpu)
             b.capacity(cpu, 1024 - 12 * cpu);
         b.policy(4, "performance", 1400000, 1500000, 1500000);
     },
     {}, {}},
    {"no list of the processors online",
     [](const FakeBoard& b) {
         littleThenBig(b);
         std::remove(b.path(testing_support::onlinePath).c_str());
     },
     {}, {}},
};

TEST(ReadingConditions, TheKindsOfCore)
{
    for (const KindLayout& layout : kindLayouts) {
        SCOPED_TRACE(layout.name);
        Scratch scratch;
        const FakeBoard board(scratch.dir());
        layout.make(board);
        support::Cores cores{};
        support::readCores(board.root().c_str(), cores);
        std::vector<int> kindOf;
        std::vector<std::string> names;
        if (cores.kinds >= 2) {
            for (int cpu = 0; cpu < 8; ++cpu)
                kindOf.push_back(support::kindOf(cores, cpu));
            for (int k = 0; k < cores.kinds; ++k)
                names.push_back(cores.name[k]);
            EXPECT_EQ(cores.processors, 8);
            EXPECT_EQ(cores.members[0] + cores.members[1], 8);
        }
        EXPECT_EQ(kindOf, layout.kindOf);
        EXPECT_EQ(names, layout.names);
        EXPECT_EQ(support::kindOf(cores, 8), -1);
        EXPECT_EQ(support::kindOf(cores, -1), -1);
    }
}

// The clock is measured only where cpuinfo describes the program's own
// architecture: never under an emulator, which shows its machine's text.
TEST(ReadingConditions, CpuinfoOfThisArchitectureOrAnEmulators)
{
    const std::string arm = FakeBoard::armProcessor(0, 0x41, 0xc07);
    const std::string x86 = "processor\t: 0\nvendor_id\t: AuthenticAMD\ncpu family\t: 26\n";
#if defined(__arm__) || defined(__aarch64__)
    EXPECT_TRUE(support::describesThisArchitecture(arm.c_str()));
    EXPECT_FALSE(support::describesThisArchitecture(x86.c_str()));
#elif defined(__x86_64__)
    EXPECT_FALSE(support::describesThisArchitecture(arm.c_str()));
    EXPECT_TRUE(support::describesThisArchitecture(x86.c_str()));
#endif
    EXPECT_FALSE(support::describesThisArchitecture(""));
    EXPECT_FALSE(support::describesThisArchitecture("vendor_id_of_nothing\n"));
}

// The lines of each processor in /proc/stat, read where they are whole; a
// line out of shape costs only its own processor.
TEST(ReadingConditions, TheTimesOfEachProcessor)
{
    Scratch scratch;
    const FakeBoard board(scratch.dir());
    board.put(testing_support::statPath,
              "cpu  400 0 100 1000 0 0 0 0 0 0\n"
              "cpu0 100 5 25 250 7 1 2 3 0 0\n"
              "cpu1 garbled\n"
              "cpu3 100 0 25 250 0 0 0 0 0 0\n"
              "cpu300 1 1 1 1 1 1 1 1 0 0\n"
              "intr 1 2 3\ncpu2 9 9 9 9 9 9 9 9 0 0\n");
    Zones zones{};
    Snapshot shot{};
    support::ProcessorTimes times{};
    support::takeSnapshot(board.root().c_str(), zones, shot, support::everyPart, &times);
    EXPECT_TRUE(shot.statValid);
    EXPECT_EQ(shot.totalTicks, 1500);
    EXPECT_TRUE(times.valid);
    EXPECT_TRUE(times.read[0]);
    EXPECT_EQ(times.busy[0], 100 + 5 + 25 + 1 + 2);
    EXPECT_EQ(times.total[0], 393);
    EXPECT_FALSE(times.read[1]);
    EXPECT_FALSE(times.read[2]) << "a line after the processors' lines";
    EXPECT_TRUE(times.read[3]);
    EXPECT_EQ(times.busy[3], 125);
    // The file cut inside a processor's line: that line is not read.
    board.put(testing_support::statPath, "cpu  1 1 1 1 1 1 1 1 0 0\ncpu0 1 1 1 1 1 1 1 1 0 0\ncpu1 1 1 1");
    support::takeSnapshot(board.root().c_str(), zones, shot, support::everyPart, &times);
    EXPECT_TRUE(times.read[0]);
    EXPECT_FALSE(times.read[1]);
}

// The measured clock beside what cpufreq says of the processor the
// program is on, at the same moment; none where it cannot be trusted.
long madeChainKHz;
long madeChain() { return madeChainKHz; }
// The file of the claim that the chain below changes while it runs.
std::string movedClaim;
long chainThatMovesTheClaim()
{
    std::ofstream(movedClaim) << "900000\n";
    return madeChainKHz;
}
struct Measuring {
    const char* name;
    void (*make)(const FakeBoard&);
    support::ChainMeasurer chain;
    bool valid;
};
const Measuring measurings[] = {
    {"an honest board", [](const FakeBoard&) {}, madeChain, true},
    {"no cpufreq",
     [](const FakeBoard& b) {
         std::filesystem::remove_all(b.path("sys/devices/system/cpu"));
     },
     madeChain, false},
    {"an emulator's cpuinfo",
     [](const FakeBoard& b) {
#if defined(__arm__) || defined(__aarch64__)
         b.cpuinfo("processor\t: 0\nvendor_id\t: AuthenticAMD\n");
#else
         b.cpuinfo(FakeBoard::armProcessor(0, 0x41, 0xc07));
#endif
     },
     madeChain, false},
    {"a build without the chain", [](const FakeBoard&) {}, nullptr, false},
    {"a chain that gave no figure", [](const FakeBoard&) {}, [] { return 0L; }, false},
    {"cpufreq's figure changed during the chain", [](const FakeBoard&) {},
     chainThatMovesTheClaim, false},
};

// The processor the test runs on has its own cpufreq policy (4, held low),
// cpu0 and the others another (0, at its top): the claim is that of the
// running processor's policy.
TEST(ReadingConditions, TheMeasuredClockBesideTheRunningProcessorsClaim)
{
    const Pinned on;
    ASSERT_TRUE(on.pinned) << "sched_setaffinity: " << std::strerror(errno);
    const support::ChainMeasurer real = support::measureChain;
    madeChainKHz = 1234000;
    for (const Measuring& m : measurings) {
        SCOPED_TRACE(m.name);
        Scratch scratch;
        const FakeBoard board(scratch.dir());
        steadyBoard(board);
        board.nativeCpuinfo();
        board.policy(4, "powersave", 600000, 1200000, 1200000);
        board.processorOn(on.cpu, 4);
        movedClaim = board.path(testing_support::policyFolder(4) + "scaling_cur_freq");
        m.make(board);
        support::Cores cores{};
        support::readCores(board.root().c_str(), cores);
        support::measureChain = m.chain;
        support::MeasuredClock clock{};
        support::measureClock(board.root().c_str(), cores.native, clock);
        support::measureChain = real;
        EXPECT_EQ(clock.valid, m.valid);
        if (m.valid) {
            EXPECT_EQ(clock.cpu, on.cpu);
            EXPECT_EQ(clock.measuredKHz, 1234000);
            EXPECT_EQ(clock.curKHz, 600000);
            EXPECT_EQ(clock.topKHz, 1200000);
        }
    }
}
TEST(ReadingConditions, NoTreeAtAll)
{
    Scratch scratch;
    Zones zones{};
    Snapshot shot{};
    support::readZones(scratch.dir().c_str(), zones);
    support::takeSnapshot(scratch.dir().c_str(), zones, shot);
    EXPECT_FALSE(shot.clock.valid);
    EXPECT_FALSE(shot.throttledValid);
    EXPECT_FALSE(shot.statValid);
    for (bool watched : zones.watched)
        EXPECT_FALSE(watched);
    // A root too long for the path buffer reads nothing either.
    const std::string deep = scratch.dir() + "/" + std::string(support::maxRootSize + 50, 'd');
    support::takeSnapshot(deep.c_str(), zones, shot);
    EXPECT_FALSE(shot.statValid);
}

// One file damaged one way: that figure alone is lost, every other one read
// as on the steady board, and a sweep that saw the steady board first and
// the damaged one after it names no condition.  False where the damage
// cannot be made here.
bool damagedFileIsIgnored(const Reading& r, Damage d, std::size_t variant)
{
    Scratch scratch;
    const FakeBoard steady(scratch.path("steady"));
    const FakeBoard board(scratch.path("damaged"));
    steadyBoard(steady);
    steadyBoard(board);
    if (!damage(board, r, d, variant))
        return false;
    Zones zones{}, steadyZones{};
    const Snapshot before = shotOf(steady, steadyZones);
    const Snapshot shot = shotOf(board, zones);
    EXPECT_EQ(r.holds(zones, shot), harmless(r, d));
    for (const Reading& other : readings) {
        if (&other != &r) {
            EXPECT_TRUE(other.holds(zones, shot)) << other.name;
        }
    }
    harness::SweepConditions seen = still(zones, shot);
    seen.shots[0] = still(zones, before).shots[0];
    harness::formatConditions(seen);
    EXPECT_STREQ(harness::conditionchars, "");
    return true;
}

// Every file, damaged in every way, each value out of range.
TEST(ReadingConditions, EveryDamagedFileIsIgnored)
{
    std::vector<std::string> notMade;
    for (const Reading& r : readings)
        for (const auto& [d, damageName] : damages) {
            const std::size_t variants = d == Damage::outOfRange ? r.outOfRange.size() : 1;
            for (std::size_t v = 0; v < variants; ++v) {
                std::string name = std::string(r.name) + ", " + damageName;
                if (variants > 1)
                    name.append(" ").append(std::to_string(v + 1));
                SCOPED_TRACE(name);
                if (!damagedFileIsIgnored(r, d, v))
                    notMade.push_back(name);
            }
        }
    if (!notMade.empty())
        FFTBENCH_SKIP(testing_support::Lack::privilege,
                      "could not make " << notMade.size()
                                        << " damaged files here (the first: " << notMade.front()
                                        << "); an unreadable file as root needs /proc/self/mem");
}

// --- judging ----------------------------------------------------------------

// A sweep of 2 s on a steady board at 1500 MHz, 45 degrees in a zone without
// a trip point, the program alone on its processor; basebench's order.
harness::SweepConditions steadySweep()
{
    Snapshot shot{};
    shot.timed = true;
    shot.usageValid = true;
    shot.statValid = true;
    shot.clock = {true, 0, 1500000, 1500000, 1500000, "ondemand", 0, {}, {}};
    shot.throttledValid = true;
    shot.tempValid[0] = true;
    shot.tempMilli[0] = 45000;
    Zones zones{};
    zones.watched[0] = true;
    std::strcpy(zones.type[0], "cpu-thermal");
    harness::SweepConditions s = still(zones, shot);
    for (int i = 0; i < harness::snapshotsPerRun; ++i)
        s.shots[i].totalTicks = 1000LL * i;
    // Four processors of one kind, the program on cpu0 (the shots' cpu),
    // the other three idle but for 1 % of their time.
    support::Cores& c = s.cores;
    c.processors = 4;
    c.kinds = 1;
    std::fill(std::begin(c.kindOf), std::end(c.kindOf), static_cast<signed char>(-1));
    for (int cpu = 0; cpu < 4; ++cpu) {
        c.online[cpu] = true;
        c.kindOf[cpu] = 0;
        for (support::ProcessorTimes& t : s.processors) {
            t.valid = true;
            t.read[cpu] = true;
        }
        s.processors[1].total[cpu] = 200;
        s.processors[1].busy[cpu] = cpu == 0 ? 200 : 2;
    }
    c.members[0] = 4;
    // An honest kernel: the chain's figure within 1 % of cpufreq's.
    for (support::MeasuredClock& m : s.measured)
        m = {true, 0, 1490000, 1500000, 1500000};
    return s;
}

// The board of two kinds of core that the kinds' cases use: cpu0 and cpu1
// little, cpu2 and cpu3 big.
void twoKinds(harness::SweepConditions& s)
{
    support::Cores& c = s.cores;
    c.kinds = 2;
    c.kindOf[2] = c.kindOf[3] = 1;
    c.members[0] = c.members[1] = 2;
    std::strcpy(c.name[0], "Cortex-A7");
    std::strcpy(c.name[1], "Cortex-A15");
}
void measured(harness::SweepConditions& s, long beforeKHz, long afterKHz, long curKHz, long topKHz)
{
    s.measured[0] = {true, 0, beforeKHz, curKHz, topKHz};
    s.measured[1] = {true, 0, afterKHz, curKHz, topKHz};
}

constexpr int last = harness::snapshotsPerRun - 1;

struct Judged {
    const char* name;
    void (*change)(harness::SweepConditions&);
    const char* lines;
};

const Judged judged[] = {
    {"steady board at its top clock, of one kind of core, the others idle",
     [](harness::SweepConditions&) {}, ""},
    {"desktop with turbo",
     [](harness::SweepConditions& s) {
         for (int i = 0; i <= last; ++i) {
             s.shots[i].clock.topKHz = 4700000;
             s.shots[i].clock.curKHz = i % 2 ? 4100000 : 4700000;
             s.shots[i].tempMilli[0] = 79999;
         }
     },
     ""},
    {"board held at a low clock",
     [](harness::SweepConditions& s) {
         for (Snapshot& shot : s.shots) {
             shot.clock.curKHz = 600000;
             std::strcpy(shot.clock.governor, "powersave");
         }
     },
     " Clock below its top: 600 MHz of 1500 MHz at every size; governor powersave, limit 1500 "
     "MHz\n"},
    {"clock ramping up through the first sizes",
     [](harness::SweepConditions& s) {
         for (int i = 0; i < 7; ++i)
             s.shots[i].clock.curKHz = i < 4 ? 600000 : 1000000;
     },
     " Clock below its top: 600-1000 MHz of 1500 MHz at 1K-2K SP, 1K DP; governor ondemand, "
     "limit 1500 MHz\n"},
    {"clock at 85 % of its top",
     [](harness::SweepConditions& s) {
         for (Snapshot& shot : s.shots)
             shot.clock.curKHz = 1275000;
     },
     ""},
    {"clock just under 85 % of its top",
     [](harness::SweepConditions& s) {
         for (Snapshot& shot : s.shots)
             shot.clock.curKHz = 1274000;
     },
     " Clock below its top: 1274 MHz of 1500 MHz at every size; governor ondemand, limit 1500 "
     "MHz\n"},
    {"time at a low clock inside one size's passes",
     [](harness::SweepConditions& s) {
         for (int i = 0; i <= last; ++i) {
             support::ClockReading& c = s.shots[i].clock;
             c.states = 2;
             c.stateKHz[0] = 600000;
             c.stateKHz[1] = 1500000;
             c.stateTicks[0] = i >= 22 ? 3 : 0; // interval 10: 32K SP
             c.stateTicks[1] = 10 * i;
         }
     },
     " Clock below its top: 600 MHz of 1500 MHz at 32K SP; governor ondemand, limit 1500 MHz\n"},
    {"clock held by scaling_max_freq",
     [](harness::SweepConditions& s) {
         for (Snapshot& shot : s.shots) {
             shot.clock.curKHz = 1000000;
             shot.clock.limitKHz = 1000000;
         }
     },
     " Clock below its top: 1000 MHz of 1500 MHz at every size; governor ondemand, limit 1000 "
     "MHz\n"},
    {"under-voltage and throttling from 64K on",
     [](harness::SweepConditions& s) {
         for (int i = 25; i <= last; ++i)
             s.shots[i].throttled = 0x50005;
     },
     " Firmware throttling: under-voltage, throttled at 64K-1024K SP, 64K-1024K DP\n"},
    {"throttled once since boot, before the sweep",
     [](harness::SweepConditions& s) {
         for (Snapshot& shot : s.shots)
             shot.throttled = 0x50000;
     },
     ""},
    {"soft temperature limit between two readings of the firmware, as the sweep takes them",
     [](harness::SweepConditions& s) {
         for (int i = 1; i < last; i += 2)
             s.shots[i].throttledValid = false; // before the tables
         for (int i = 30; i <= last; ++i)
             s.shots[i].throttled = 0x80000;
     },
     " Firmware throttling: soft temperature limit at 128K SP\n"},
    {"soft temperature limit between two snapshots",
     [](harness::SweepConditions& s) {
         for (int i = 30; i <= last; ++i)
             s.shots[i].throttled = 0x80000;
     },
     " Firmware throttling: soft temperature limit at 128K SP\n"},
    {"hot board at its passive trip point",
     [](harness::SweepConditions& s) {
         s.zones.limitMilli[0] = 80000;
         for (int i = 40; i <= last; ++i)
             s.shots[i].tempMilli[0] = 85500;
     },
     " Hot: 85 \u00b0C in cpu-thermal, at or above its limit of 80 \u00b0C, at 1024K SP, "
     "512K-1024K DP\n"},
    {"warm below its passive trip point",
     [](harness::SweepConditions& s) {
         s.zones.limitMilli[0] = 90000;
         for (Snapshot& shot : s.shots)
             shot.tempMilli[0] = 85000;
     },
     ""},
    {"80 degrees in a zone without a trip point",
     [](harness::SweepConditions& s) {
         for (Snapshot& shot : s.shots)
             shot.tempMilli[0] = 80000;
     },
     " Hot: 80 \u00b0C in cpu-thermal, at or above its limit of 80 \u00b0C, at every size\n"},
    {"other work on the processor",
     [](harness::SweepConditions& s) {
         s.shots[last].cpuMicros = 1'900'000;
         s.shots[last].involuntary = 40;
     },
     " Other work: off the processor for 5.0 % of the sweep, 40 involuntary switches, 0.0 % of "
     "the processors' time stolen\n"},
    {"a little other work",
     [](harness::SweepConditions& s) {
         s.shots[last].cpuMicros = 1'990'000;
         s.shots[last].involuntary = 3;
     },
     ""},
    {"time stolen by a hypervisor",
     [](harness::SweepConditions& s) {
         s.shots[last].stealTicks = s.shots[last].totalTicks * 3 / 100;
         s.shots[last].involuntary = 3;
     },
     " Other work: off the processor for 0.0 % of the sweep, 3 involuntary switches, 3.0 % of "
     "the processors' time stolen\n"},
    {"steal counted beyond the processors' time",
     [](harness::SweepConditions& s) { s.shots[last].stealTicks = s.shots[last].totalTicks + 5; },
     ""},
    {"other work where /proc/stat cannot be read",
     [](harness::SweepConditions& s) {
         for (Snapshot& shot : s.shots)
             shot.statValid = false;
         s.shots[last].cpuMicros = 1'000'000;
         s.shots[last].involuntary = 500;
     },
     " Other work: off the processor for 50.0 % of the sweep, 500 involuntary switches\n"},
    {"honest clocks within the bound, below and above",
     [](harness::SweepConditions& s) { measured(s, 1360000, 1640000, 1500000, 1500000); }, ""},
    {"a clock 20 % below its claim",
     [](harness::SweepConditions& s) { measured(s, 1200000, 1210000, 1500000, 1500000); },
     " Clock not as the kernel says: measured 1200 MHz where cpufreq says 1500 MHz of 1500 MHz, "
     "before and after the sweep\n"},
    {"a clock below its claim after the sweep only",
     [](harness::SweepConditions& s) { measured(s, 1490000, 1100000, 1500000, 1500000); },
     " Clock not as the kernel says: measured 1100 MHz where cpufreq says 1500 MHz of 1500 MHz, "
     "after the sweep\n"},
    {"turbo above the current clock, within the top",
     [](harness::SweepConditions& s) { measured(s, 3650000, 3600000, 2445000, 3700000); }, ""},
    {"a clock above its top",
     [](harness::SweepConditions& s) { measured(s, 3200000, 2500000, 2445000, 2445000); },
     " Clock not as the kernel says: measured 3200 MHz where cpufreq says 2445 MHz of 2445 MHz, "
     "before the sweep\n"},
    {"a measurement that did not hold (moved, or cpufreq's figure changed)",
     [](harness::SweepConditions& s) {
         measured(s, 600000, 600000, 1500000, 1500000);
         s.measured[0].valid = s.measured[1].valid = false;
     },
     ""},
    {"two kinds of core, the sweep on the little ones", twoKinds,
     " Kinds of core: the sweep ran on Cortex-A7 (2 of the 4 processors)\n"},
    {"two kinds of core, the sweep on the big ones",
     [](harness::SweepConditions& s) {
         twoKinds(s);
         for (Snapshot& shot : s.shots)
             shot.cpu = 3;
         s.processors[1].busy[0] = 2;
         s.processors[1].busy[3] = 200;
     },
     " Kinds of core: the sweep ran on Cortex-A15 (2 of the 4 processors)\n"},
    {"moved from the little to the big ones between two sizes",
     [](harness::SweepConditions& s) {
         twoKinds(s);
         for (int i = 21; i <= last; ++i) // before the tables of 32K SP on
             s.shots[i].cpu = 2;
     },
     " Kinds of core: the sweep moved between them: Cortex-A7 (2 of the 4 processors) at 1K-16K "
     "SP, 1K-16K DP; Cortex-A15 (2 of the 4 processors) at 32K-1024K SP, 32K-1024K DP\n"},
    {"moved to the big ones during one size's passes, and back during the next's",
     [](harness::SweepConditions& s) {
         twoKinds(s);
         for (int i = 22; i <= 23; ++i) // after the passes of 32K SP, before the tables of 32K DP
             s.shots[i].cpu = 3;
     },
     " Kinds of core: the sweep moved between them: Cortex-A7 (2 of the 4 processors) at every "
     "size; Cortex-A15 (2 of the 4 processors) at 32K SP, 32K DP\n"},
    {"one kind of a processor that is not known",
     [](harness::SweepConditions& s) {
         twoKinds(s);
         for (Snapshot& shot : s.shots)
             shot.cpu = 300;
         s.processors[1].busy[0] = 2;
     },
     ""},
    {"the other processors busy",
     [](harness::SweepConditions& s) {
         for (int cpu = 1; cpu < 4; ++cpu)
             s.processors[1].busy[cpu] = 150;
     },
     " Other processors busy: 75.0 % of the time of 3 other processors during the sweep\n"},
    {"the other processors a little busy",
     [](harness::SweepConditions& s) {
         for (int cpu = 1; cpu < 4; ++cpu)
             s.processors[1].busy[cpu] = 50;
     },
     ""},
    {"the one other processor of two busy, the program's own left out",
     [](harness::SweepConditions& s) {
         s.cores.processors = 2;
         s.processors[1].read[2] = s.processors[1].read[3] = false;
         s.processors[1].busy[1] = 100;
     },
     " Other processors busy: 50.0 % of the time of 1 other processor during the sweep\n"},
    {"the program moved: each processor it was on left out",
     [](harness::SweepConditions& s) {
         for (int i = 30; i <= last; ++i)
             s.shots[i].cpu = 1;
         s.processors[1].busy[1] = 200;
     },
     ""},
    {"counters that went back",
     [](harness::SweepConditions& s) {
         for (int cpu = 1; cpu < 4; ++cpu) {
             s.processors[0].total[cpu] = 500;
             s.processors[1].busy[cpu] = 150;
         }
     },
     ""},
    {"every kind at once, in their order",
     [](harness::SweepConditions& s) {
         for (Snapshot& shot : s.shots) {
             shot.clock.curKHz = 600000;
             shot.throttled = 0x1;
             shot.tempMilli[0] = 81000;
         }
         s.shots[last].cpuMicros = 1'000'000;
         measured(s, 500000, 600000, 600000, 1500000);
         for (int cpu = 1; cpu < 4; ++cpu)
             s.processors[1].busy[cpu] = 200;
         twoKinds(s);
     },
     " Clock below its top: 600 MHz of 1500 MHz at every size; governor ondemand, limit 1500 MHz\n"
     " Clock not as the kernel says: measured 500 MHz where cpufreq says 600 MHz of 1500 MHz, "
     "before the sweep\n"
     " Firmware throttling: under-voltage at every size\n"
     " Hot: 81 \u00b0C in cpu-thermal, at or above its limit of 80 \u00b0C, at every size\n"
     " Other work: off the processor for 50.0 % of the sweep, 0 involuntary switches, 0.0 % of "
     "the processors' time stolen\n"
     " Other processors busy: 100.0 % of the time of 3 other processors during the sweep\n"
     " Kinds of core: the sweep ran on Cortex-A7 (2 of the 4 processors)\n"},
    {"blockbench's order: every size in SP, then in DP",
     [](harness::SweepConditions& s) {
         for (int k = 0; k < harness::intervalsPerRun; ++k)
             s.intervals[k] = {k % logformat::sizeCount, k / logformat::sizeCount};
         for (int i = 0; i < 7; ++i)
             s.shots[i].clock.curKHz = 600000;
     },
     " Clock below its top: 600 MHz of 1500 MHz at 1K-4K SP; governor ondemand, limit 1500 "
     "MHz\n"},
};

TEST(JudgingConditions, EachKindOnlyWhereItCanHaveMovedTheTimes)
{
    for (const Judged& j : judged) {
        SCOPED_TRACE(j.name);
        harness::SweepConditions s = steadySweep();
        j.change(s);
        harness::formatConditions(s);
        EXPECT_EQ(std::string(harness::conditionchars), j.lines);
        int lines = 0;
        for (const char* c = j.lines; *c != '\0'; ++c)
            lines += *c == '\n';
        EXPECT_EQ(harness::conditionLines, lines);
    }
}

// --- where the sweep takes them -----------------------------------------------

// A made pass clock that records every reading as "C" among the stand-in's
// calls: setup "S", tables "P", transform "T".  The snapshots read the
// clock once each; the passes read it at start_time and end_time.  It moves
// one millisecond at every reading, so a pass whose interval holds any
// other reading (a snapshot between the transform and the end of its clock
// records as the same letters) is timed at more than 1 ms.
std::string events;
long long madeNanos;
int recordReading(clockid_t, timespec* t)
{
    events += 'C';
    madeNanos += 1'000'000;
    t->tv_sec = static_cast<time_t>(madeNanos / 1'000'000'000);
    t->tv_nsec = static_cast<decltype(t->tv_nsec)>(madeNanos % 1'000'000'000);
    return 0;
}

// The pass times of the report's rows, all of them.
std::vector<double> passTimes(const std::string& report)
{
    std::vector<double> times;
    std::size_t pos = 0;
    while (pos < report.size()) {
        testing_support::ReportRow row;
        if (testing_support::parseRow(testing_support::takeLine(report, pos), row))
            times.insert(times.end(), std::begin(row.ms), std::end(row.ms));
    }
    return times;
}
void recordSetup() { events += 'S'; }
void recordPrepare(int, int) { events += 'P'; }
void recordTransform(int, int) { events += 'T'; }

void bindArrays()
{
    harness::bindArrays({reference::cDataSP, reference::cDataSP},
                        {reference::cDataDP, reference::cDataDP});
}

// The condition lines of a text, but for those that depend on the machine
// the test runs on (tests/runs.hpp).
std::string besideMachineLines(const std::string& lines)
{
    std::string kept;
    std::size_t pos = 0;
    while (pos < lines.size()) {
        const std::string line = testing_support::takeLine(lines, pos);
        if (!testing_support::dependsOnTheMachine(line))
            kept += line;
    }
    return kept;
}

long recordMeasurement()
{
    events += 'M';
    return 1500000;
}

// Every snapshot lies outside every timed interval and outside the gap
// between a pass's fresh signal and its transform: one before the sweep,
// one before the tables of every size and precision, one after its third
// pass, one after the sweep, in both orders of the programs.  The clock is
// measured ("M") after the first snapshot and before the last, on a board
// whose cpufreq gives a claim to measure it against.
TEST(SweepConditions, SnapshotsLieBetweenThePasses)
{
    const testing_support::StandInMaths cheap;
    bindArrays();
    std::string interval = "CP";
    for (int i = 0; i < logformat::passes; ++i)
        interval += "CTC";
    interval += "C";
    std::string expected = "SCM";
    for (int k = 0; k < harness::intervalsPerRun; ++k)
        expected += interval;
    expected += "MC";
    for (harness::Order order :
         {harness::Order::sizeThenPrecision, harness::Order::precisionThenSize}) {
        const harness::Program program{" Stand-in ",   order,         recordSetup,
                                       recordPrepare,  recordPrepare, recordTransform,
                                       recordTransform};
        Scratch scratch;
        const FakeBoard board(scratch.dir());
        steadyBoard(board);
        board.nativeCpuinfo();
        events.clear();
        const support::ClockReader real = support::readClock;
        const support::ChainMeasurer chain = support::measureChain;
        support::readClock = recordReading;
        support::measureChain = recordMeasurement;
        harness::runIt(program, board.root().c_str());
        support::readClock = real;
        support::measureChain = chain;
        EXPECT_TRUE(harness::conditionsSeen().measured[0].valid);
        EXPECT_TRUE(harness::conditionsSeen().measured[1].valid);
        EXPECT_EQ(events, expected);
        EXPECT_EQ(passTimes(harness::resultchars),
                  std::vector<double>(logformat::passesPerRun, 1.0));
    }
}

// The sweep reads the tree it is given: a board held at a low clock gets
// the clock line at every size, a steady one none (the lines that depend
// on the machine aside), in both orders.
TEST(SweepConditions, TheSweepReadsTheTreeItIsGiven)
{
    const testing_support::StandInMaths cheap;
    bindArrays();
    const std::string low = " Clock below its top: 600 MHz of 1500 MHz at every size; governor "
                            "powersave, limit 1500 MHz\n";
    for (harness::Order order :
         {harness::Order::sizeThenPrecision, harness::Order::precisionThenSize})
        for (const bool heldLow : {false, true}) {
            SCOPED_TRACE(heldLow ? "held low" : "steady");
            Scratch scratch;
            const FakeBoard board(scratch.dir());
            steadyBoard(board);
            if (heldLow)
                board.clock("powersave", 600000, 1500000, 1500000);
            const harness::Program program{" Stand-in ",   order,         recordSetup,
                                           recordPrepare,  recordPrepare, recordTransform,
                                           recordTransform};
            harness::runIt(program, board.root().c_str());
            EXPECT_EQ(besideMachineLines(harness::conditionchars), heldLow ? low : "");
        }
}

// Each snapshot of a sweep over a board with every file reads what its
// judging needs and no more: everything before and after the sweep (the
// line of other work compares those two), the clock before a size's
// tables, the clock, heat and firmware after its passes.
TEST(SweepConditions, EachSnapshotReadsWhatItsJudgingNeeds)
{
    const testing_support::StandInMaths cheap;
    bindArrays();
    Scratch scratch;
    const FakeBoard board(scratch.dir());
    steadyBoard(board);
    const harness::Program program{" Stand-in ",   harness::Order::sizeThenPrecision,
                                   recordSetup,    recordPrepare,
                                   recordPrepare,  recordTransform,
                                   recordTransform};
    harness::runIt(program, board.root().c_str());
    const harness::SweepConditions& seen = harness::conditionsSeen();
    for (int i = 0; i <= last; ++i) {
        SCOPED_TRACE(testing::Message() << "snapshot " << i);
        const bool edge = i == 0 || i == last;
        const bool afterPasses = !edge && i % 2 == 0;
        const Snapshot& shot = seen.shots[i];
        EXPECT_TRUE(shot.timed && shot.clock.valid);
        EXPECT_EQ(shot.tempValid[0], edge || afterPasses);
        EXPECT_EQ(shot.throttledValid, edge || afterPasses);
        EXPECT_EQ(shot.statValid, edge);
        EXPECT_EQ(shot.usageValid, edge);
    }
}

} // namespace
