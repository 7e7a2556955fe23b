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
#include "support/conditions.hpp"
#include "support/logformat.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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
    return s;
}

constexpr int last = harness::snapshotsPerRun - 1;

struct Judged {
    const char* name;
    void (*change)(harness::SweepConditions&);
    const char* lines;
};

const Judged judged[] = {
    {"steady board at its top clock", [](harness::SweepConditions&) {}, ""},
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
    {"every kind at once, in their order",
     [](harness::SweepConditions& s) {
         for (Snapshot& shot : s.shots) {
             shot.clock.curKHz = 600000;
             shot.throttled = 0x1;
             shot.tempMilli[0] = 81000;
         }
         s.shots[last].cpuMicros = 1'000'000;
     },
     " Clock below its top: 600 MHz of 1500 MHz at every size; governor ondemand, limit 1500 MHz\n"
     " Firmware throttling: under-voltage at every size\n"
     " Hot: 81 \u00b0C in cpu-thermal, at or above its limit of 80 \u00b0C, at every size\n"
     " Other work: off the processor for 50.0 % of the sweep, 0 involuntary switches, 0.0 % of "
     "the processors' time stolen\n"},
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

// The condition lines of a text, but for the one of other work, which any
// machine may give.
std::string besideOtherWork(const std::string& lines)
{
    std::string kept;
    std::size_t pos = 0;
    while (pos < lines.size()) {
        const std::string line = testing_support::takeLine(lines, pos);
        if (line.rfind(logformat::otherWorkPrefix, 0) != 0)
            kept += line;
    }
    return kept;
}

// Every snapshot lies outside every timed interval and outside the gap
// between a pass's fresh signal and its transform: one before the sweep,
// one before the tables of every size and precision, one after its third
// pass, one after the sweep, in both orders of the programs.
TEST(SweepConditions, SnapshotsLieBetweenThePasses)
{
    const testing_support::StandInMaths cheap;
    bindArrays();
    std::string interval = "CP";
    for (int i = 0; i < logformat::passes; ++i)
        interval += "CTC";
    interval += "C";
    std::string expected = "SC";
    for (int k = 0; k < harness::intervalsPerRun; ++k)
        expected += interval;
    expected += "C";
    for (harness::Order order :
         {harness::Order::sizeThenPrecision, harness::Order::precisionThenSize}) {
        const harness::Program program{" Stand-in ",   order,         recordSetup,
                                       recordPrepare,  recordPrepare, recordTransform,
                                       recordTransform};
        Scratch scratch;
        events.clear();
        const support::ClockReader real = support::readClock;
        support::readClock = recordReading;
        harness::runIt(program, scratch.dir().c_str());
        support::readClock = real;
        EXPECT_EQ(events, expected);
        EXPECT_EQ(passTimes(harness::resultchars),
                  std::vector<double>(logformat::passesPerRun, 1.0));
    }
}

// The sweep reads the tree it is given: a board held at a low clock gets
// the clock line at every size, a steady one none (the line of other work
// aside), in both orders.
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
            EXPECT_EQ(besideOtherWork(harness::conditionchars), heldLow ? low : "");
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
