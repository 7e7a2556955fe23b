// soakbench's parts in the process: the options it accepts, the worker's
// loop on a made clock (only the transform inside its timed interval, every
// wrong result counted) and the summary of made seconds (the sustained
// speed from the first and the last minute, the first throttling, the trip
// point, the clocks).
#include "blocked/blocked.hpp"
#include "programs/soakbench.hpp"
#include "soak/options.hpp"
#include "soak/summary.hpp"
#include "soak/worker.hpp"
#include "support/soakformat.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// --- options ----------------------------------------------------------------

int parse(std::vector<const char*> args, soak::Settings& s)
{
    args.insert(args.begin(), "soakbench");
    return soak::readOptions(static_cast<int>(args.size()), args.data(), s);
}

TEST(SoakOptions, Defaults)
{
    soak::Settings s;
    ASSERT_EQ(parse({}, s), -1);
    EXPECT_EQ(s.loadSeconds, 600);
    EXPECT_EQ(s.idleSeconds, 60);
    EXPECT_EQ(s.coolSeconds, 60);
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(s.cpuCount, CPU_COUNT(&allowed));
    ASSERT_EQ(s.taskCount, 4);
    const int expected[4][2] = {{soak::inCacheP, 0}, {soak::inCacheP, 1}, {20, 0}, {20, 1}};
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(s.tasks[t].p, expected[t][0]) << t;
        EXPECT_EQ(s.tasks[t].precision, expected[t][1]) << t;
    }
}

TEST(SoakOptions, ChosenValues)
{
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int first = 0;
    while (!CPU_ISSET(first, &allowed))
        ++first;
    const std::string cpu = std::to_string(first);
    soak::Settings s;
    ASSERT_EQ(parse({"-d", "90s", "--idle", "0", "--cooldown", "2m", "-c", cpu.c_str(), "-s",
                     "1024K,1k,1K", "-p", "dp"},
                    s),
              -1);
    EXPECT_EQ(s.loadSeconds, 90);
    EXPECT_EQ(s.idleSeconds, 0);
    EXPECT_EQ(s.coolSeconds, 120);
    ASSERT_EQ(s.cpuCount, 1);
    EXPECT_EQ(s.cpus[0], first);
    ASSERT_EQ(s.taskCount, 2);
    EXPECT_EQ(s.tasks[0].p, 10);
    EXPECT_EQ(s.tasks[1].p, 20);
    EXPECT_EQ(s.tasks[0].precision, 1);
}

// --- the worker on a made clock ----------------------------------------------

// Each reading of the monotonic clock moves it on by one step: a timed
// interval around the transform alone holds exactly one step.
constexpr long stepNs = 1'000'000;
timespec madeNow{1000, 0};
int madeClock(clockid_t, timespec* t)
{
    madeNow.tv_nsec += stepNs;
    if (madeNow.tv_nsec >= 1'000'000'000) {
        madeNow.tv_nsec -= 1'000'000'000;
        ++madeNow.tv_sec;
    }
    *t = madeNow;
    return 0;
}

// A transform that leaves a different wrong result each time, in either
// precision (the data arrays of both begin at the arena's start).
void scribble(int, int) { blocked::cDataDP[0].re += 1; }

// Runs a worker for `seconds` of load on the made clock, 1K SP and 1K DP
// in turn, and returns its records.
std::vector<soak::Record> madeRun(const soak::Transforms& transforms, int seconds)
{
    static soak::Schedule schedule;
    schedule = soak::Schedule{};
    schedule.loadSeconds = seconds;
    schedule.taskCount = 2;
    schedule.tasks[0] = {10, 0};
    schedule.tasks[1] = {10, 1};
    blocked::setupArena();
    soak::makeMasters(10, 10);
    const support::ClockReader real = support::readClock;
    support::readClock = madeClock;
    support::readClock(CLOCK_MONOTONIC, &schedule.loadStart);
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const support::Zones none{};
    EXPECT_TRUE(soak::runWorker(schedule, transforms, 0, 0, none, fds[1], soak::Plant{}));
    support::readClock = real;
    close(fds[1]);
    std::vector<soak::Record> records;
    for (soak::Record r; read(fds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r);)
        records.push_back(r);
    close(fds[0]);
    return records;
}

// The interval holds the transform alone: the snapshot, the check and the
// message of each second fall between intervals, so the busy time is one
// step per transform, and every result is right.
TEST(SoakWorker, OnlyTheTransformIsTimed)
{
    const std::vector<soak::Record> records = madeRun(programs::soakbench, 3);
    ASSERT_EQ(records.size(), 3u);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const soak::Record& r = records[i];
        EXPECT_EQ(r.second, static_cast<int>(i));
        EXPECT_EQ(r.task, static_cast<int>(i % 2));
        EXPECT_GT(r.done, 100u);
        EXPECT_EQ(r.wrong, 0u);
        EXPECT_NEAR(r.busy, static_cast<double>(r.done) * stepNs / 1e9, 1e-9) << "second " << i;
        EXPECT_EQ(r.last, i + 1 == records.size());
        EXPECT_TRUE(r.shot.timed);
    }
}

// A transform that gives a wrong result every time: each one is counted.
TEST(SoakWorker, EveryWrongResultCounts)
{
    const std::vector<soak::Record> records = madeRun({scribble, scribble}, 2);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].task, 1);
    for (const soak::Record& r : records) {
        EXPECT_GT(r.done, 100u);
        EXPECT_EQ(r.wrong, r.done);
    }
}

// --- the summary --------------------------------------------------------------

// A load second of task `task` at `rate` flops per second of busy time.
soak::Second loadSecond(int second, int task, double rate)
{
    soak::Second s{};
    s.second = second;
    s.phase = soak::load;
    s.task = task;
    s.busy = 0.9;
    s.flops = rate * s.busy;
    s.mflops = rate / 1e6;
    s.done = 10;
    s.wrongCpu = -1;
    return s;
}

support::Zones zonesWithTrip(int tripMilli)
{
    support::Zones z{};
    z.watched[0] = true;
    z.limitMilli[0] = tripMilli;
    return z;
}

struct SustainedCase {
    const char* name;
    int seconds;
    int tasks;
    double (*rate)(int second, int task);
    double sustained;
};

const SustainedCase sustainedCases[] = {
    // Three minutes at 100, 90 and 80: the last against the first.
    {"three minutes slowing", 180, 1,
     [](int s, int) { return s < 60    ? 100.0
                             : s < 120 ? 90.0
                                       : 80.0; }, 80},
    // The last minute straddles the second and third minute of 150 s: half
    // at 90, half at 80.
    {"a load of 150 s", 150, 1, [](int s, int) { return s < 60    ? 100.0
                                                        : s < 120 ? 90.0
                                                                  : 80.0; },
     85},
    // Seven tasks of different speeds, each steady: 60 s hold an uneven
    // mix of them, yet nothing slowed down.
    {"seven steady tasks", 200, 7, [](int, int t) { return 50.0 + 40.0 * t; }, 100},
    // One of two tasks halves its speed, the other keeps it: the last
    // minute's work would have taken 45 s of its 60 s at the first speeds.
    {"one task of two halved", 120, 2,
     [](int s, int t) { return t == 1 && s >= 60 ? 50.0 : 100.0; }, 75},
    // A load shorter than a minute: both minutes are the whole load.
    {"a load of 20 s", 20, 1, [](int s, int) { return s < 10 ? 100.0 : 50.0; }, 100},
};

TEST(SoakSummary, SustainedIsTheLastMinuteAgainstTheFirst)
{
    for (const SustainedCase& c : sustainedCases) {
        SCOPED_TRACE(c.name);
        soak::Summary summary(zonesWithTrip(0));
        for (int s = 0; s < c.seconds; ++s)
            summary.add(loadSecond(s, s % c.tasks, c.rate(s, s % c.tasks)));
        const soak::Result r = summary.result();
        ASSERT_TRUE(r.sustainedValid);
        EXPECT_NEAR(r.sustained, c.sustained, 1e-9);
        EXPECT_EQ(r.loadSeconds, c.seconds);
    }
}

struct EventCase {
    const char* name;
    void (*shape)(soak::Second& s); // one second of 60, changed
    int throttleSecond;
    long throttleMHz;
    unsigned long throttleFlags;
    int tripSecond;
};

const EventCase eventCases[] = {
    {"steady", [](soak::Second&) {}, -1, 0, 0, -1},
    {"clock drops at 30 s", [](soak::Second& s) { s.mhz[0] = s.second >= 30 ? 1000 : 1500; }, 30,
     1000, 0, -1},
    {"a drop within 5 %", [](soak::Second& s) { s.mhz[0] = s.second >= 30 ? 1450 : 1500; }, -1, 0,
     0, -1},
    {"firmware caps the clock at 12 s",
     [](soak::Second& s) {
         s.flagsValid = true;
         s.flags = s.second >= 12 ? 0x20002 : 0;
     },
     12, 0, 0x2, -1},
    {"flags since boot only",
     [](soak::Second& s) {
         s.flagsValid = true;
         s.flags = 0x50000;
     },
     -1, 0, 0, -1},
    {"temperature reaches the trip point at 20 s",
     [](soak::Second& s) { s.tempMilli[0] = 60'000 + 1000 * s.second; }, -1, 0, 0, 20},
};

TEST(SoakSummary, FirstThrottlingAndTripPoint)
{
    for (const EventCase& c : eventCases) {
        SCOPED_TRACE(c.name);
        soak::Summary summary(zonesWithTrip(80'000));
        for (int second = 0; second < 60; ++second) {
            soak::Second s = loadSecond(second, 0, 100);
            s.policies = 1;
            s.mhz[0] = 1500;
            s.topMHz[0] = 1500;
            s.tempValid[0] = true;
            s.tempMilli[0] = 50'000;
            c.shape(s);
            summary.add(s);
        }
        const soak::Result r = summary.result();
        EXPECT_EQ(r.throttleSecond, c.throttleSecond);
        EXPECT_EQ(r.throttleMHz, c.throttleMHz);
        EXPECT_EQ(r.throttleFlags, c.throttleFlags);
        EXPECT_EQ(r.tripSecond, c.tripSecond);
    }
}

// A zone without a passive trip point is hot at 80 degrees; the highest
// temperature counts the cool-down too, the trip point only the load.
TEST(SoakSummary, TemperaturesAndClocks)
{
    soak::Summary summary(zonesWithTrip(0));
    for (int second = 0; second < 40; ++second) {
        soak::Second s = loadSecond(second, 0, 100);
        if (second >= 30)
            s.phase = soak::cool;
        s.policies = 1;
        s.mhz[0] = second % 2 == 0 ? 1500 : 1200;
        s.topMHz[0] = 1500;
        s.tempValid[0] = true;
        s.tempMilli[0] = second == 35 ? 90'000 : 70'000 + 500 * second;
        summary.add(s);
    }
    const soak::Result r = summary.result();
    EXPECT_EQ(r.tripSecond, 20);
    EXPECT_EQ(r.tripLimitMilli, 80'000);
    EXPECT_EQ(r.hottestSecond, 35);
    EXPECT_EQ(r.hottestMilli, 90'000);
    ASSERT_TRUE(r.clockValid);
    EXPECT_EQ(r.clockMin, 1200);
    EXPECT_EQ(r.clockMax, 1500);
    EXPECT_EQ(r.clockTop, 1500);
    EXPECT_DOUBLE_EQ(r.topShare, 50);
    EXPECT_EQ(r.throttleSecond, 1); // 1200 after 1500
}

// Other work: the workers' own time against their seconds, their
// switches, the processors' time stolen.
TEST(SoakSummary, OtherWork)
{
    soak::Summary summary(zonesWithTrip(0));
    for (int second = 0; second < 10; ++second) {
        soak::Second s = loadSecond(second, 0, 100);
        s.usageWorkers = 2;
        s.cpuMicros = 1'900'000;
        s.involuntary = 3;
        s.statValid = true;
        s.stealTicks = 2;
        s.totalTicks = 200;
        summary.add(s);
    }
    const soak::Result r = summary.result();
    ASSERT_TRUE(r.otherValid);
    EXPECT_NEAR(r.offShare, 5, 1e-9);
    EXPECT_EQ(r.involuntary, 30);
    ASSERT_TRUE(r.stolenValid);
    EXPECT_NEAR(r.stolenShare, 1, 1e-9);
}

// Every wrong result counts, and the first one is named with its second.
TEST(SoakSummary, WrongResults)
{
    soak::Summary summary(zonesWithTrip(0));
    const int wrongAt[][2] = {{7, 5}, {9, 2}};
    for (int second = 0; second < 12; ++second) {
        soak::Second s = loadSecond(second, second % 3, 100);
        for (const auto& w : wrongAt)
            if (w[0] == second) {
                s.wrong = static_cast<unsigned long long>(w[1]);
                s.wrongCpu = 3;
                s.wrongMHz = 1400;
            }
        s.tempValid[0] = true;
        s.tempMilli[0] = 61'000;
        summary.add(s);
    }
    const soak::Result r = summary.result();
    EXPECT_EQ(r.wrong, 7u);
    EXPECT_EQ(r.checked, 120u);
    EXPECT_EQ(r.wrongSecond, 7);
    EXPECT_EQ(r.wrongCpu, 3);
    EXPECT_EQ(r.wrongTask, 1);
    EXPECT_EQ(r.wrongMHz, 1400);
    EXPECT_TRUE(r.wrongTempValid);
    EXPECT_EQ(r.wrongTempMilli, 61'000);
}

// The memory of a soak: the data region whole, the source region and the
// full table of the largest task in huge pages, the shared twiddles.
TEST(SoakMemory, LargestTaskDecides)
{
    soak::Settings s;
    s.cpuCount = 4;
    s.taskCount = 2;
    s.tasks[0] = {12, 0};
    s.tasks[1] = {20, 1};
    constexpr std::size_t mib = std::size_t{1} << 20;
    EXPECT_EQ(soak::workerBytes(s), (16 + 16 + 8 + 3 * 2 + 1) * mib);
    EXPECT_EQ(soak::sharedBytes(s), 8 * mib + 2048 * 8);
    EXPECT_EQ(soak::neededBytes(s), soak::sharedBytes(s) + 4 * soak::workerBytes(s));
}

} // namespace
