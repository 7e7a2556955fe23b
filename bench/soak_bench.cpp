// soakbench's costs beside blockbench, on one processor (pin the bench
// with taskset for steady figures):
//
//   soak::load/P/PRECISION       one second of a worker's load (soak::runWorker,
//                                the real loop: transforms, checks, the
//                                second's snapshot and record) at 2^P points
//   blockbench/P/PRECISION       blockbench's own transform call at the same
//                                size, on its own tables, timed call by call
//   soak::watch                  a worker's watching of one second: the
//                                snapshot of its processor and the record
//                                written to the watcher's pipe
//   soak::watcher/WORKERS        the watcher's work for one second of that
//                                many workers: the records gathered, the
//                                row made and written, the summary fed
//
// Counters: transforms/s (load: per second of wall time, the checks and the
// watching included; blockbench: per second of its timed calls), MFLOPS
// (load: as the series reports them, from the timed intervals alone),
// share % (watch, watcher: the cost of one second's watching in per cent of
// that second, that is of the transforms it could have done).
#include "blocked/blocked.hpp"
#include "programs/blockbench.hpp"
#include "programs/soakbench.hpp"
#include "soak/series.hpp"
#include "soak/summary.hpp"
#include "soak/tables.hpp"
#include "soak/text.hpp"
#include "soak/worker.hpp"
#include "support/conditions.hpp"
#include "support/soakformat.hpp"
#include "support/support.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Drains a pipe in the background, as the watcher does.
struct Drain {
    int fds[2] = {-1, -1};
    std::thread reader;
    Drain()
    {
        if (pipe(fds) != 0)
            return;
        reader = std::thread([this] {
            soak::Record r;
            while (read(fds[0], &r, sizeof r) > 0) {
            }
        });
    }
    ~Drain()
    {
        close(fds[1]);
        reader.join();
        close(fds[0]);
    }
};

void load(benchmark::State& state)
{
    const soak::Task task{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    static soak::Schedule schedule;
    schedule = soak::Schedule{};
    schedule.loadSeconds = 1;
    schedule.taskCount = 1;
    schedule.tasks[0] = task;
    blocked::setupArena();
    blocked::prefaultArena();
    soak::makeMasters(task.precision == 0 ? task.p : 0, task.precision == 0 ? 0 : task.p);
    support::Zones zones{};
    support::readZones("", zones);
    Drain drain;
    double done = 0, busy = 0, wall = 0;
    for (auto _ : state) {
        // Records of the one second, counted by a second pipe reader.
        int fds[2];
        if (pipe(fds) != 0)
            break;
        support::readClock(CLOCK_MONOTONIC, &schedule.loadStart);
        const auto start = std::chrono::steady_clock::now();
        soak::runWorker(schedule, programs::soakbench, 0, 0, zones, fds[1], soak::Plant{});
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        close(fds[1]);
        soak::Record r;
        while (read(fds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r)) {
            done += static_cast<double>(r.done);
            busy += r.busy;
            if (r.wrong != 0)
                state.SkipWithError("a wrong result");
        }
        close(fds[0]);
    }
    state.counters["transforms/s"] = done / wall;
    state.counters["MFLOPS"] = done * soakformat::flopsOf(task.p) / busy / 1e6;
}

void blockbenchCall(benchmark::State& state)
{
    const int p = static_cast<int>(state.range(0));
    const int n = 1 << p;
    const bool sp = state.range(1) == 0;
    programs::blockbenchHooks::setup();
    (sp ? programs::blockbenchHooks::prepareSP : programs::blockbenchHooks::prepareDP)(p, n);
    void (*const transform)(int, int) =
        sp ? programs::blockbenchHooks::transformSP : programs::blockbenchHooks::transformDP;
    double calls = 0, seconds = 0;
    for (auto _ : state) {
        support::start_time();
        transform(p, n);
        support::end_time();
        state.SetIterationTime(support::secs);
        seconds += support::secs;
        ++calls;
    }
    state.counters["transforms/s"] = calls / seconds;
    state.counters["MFLOPS"] = calls * soakformat::flopsOf(p) / seconds / 1e6;
}

void watch(benchmark::State& state)
{
    support::Zones zones{};
    support::readZones("", zones);
    Drain drain;
    soak::Record r{};
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        support::takeSnapshot("", zones, r.shot);
        benchmark::DoNotOptimize(write(drain.fds[1], &r, sizeof r));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["share %"] = 100 * seconds / static_cast<double>(state.iterations());
}

void watcher(benchmark::State& state)
{
    const int workers = static_cast<int>(state.range(0));
    static soak::Schedule schedule;
    schedule = soak::Schedule{};
    schedule.loadSeconds = 1 << 30;
    schedule.taskCount = 1;
    schedule.tasks[0] = {12, 0};
    static support::Zones zones{};
    support::readZones("", zones);
    static soak::Layout layout;
    layout.workers = workers;
    for (int w = 0; w < workers; ++w)
        layout.cpus[w] = w;
    static soak::Settings settings;
    settings.taskCount = 1;
    settings.tasks[0] = schedule.tasks[0];
    auto* gatherer = new soak::Gatherer(schedule, zones, layout);
    auto* summary = new soak::Summary(zones);
    std::FILE* sink = std::fopen("/dev/null", "w");
    soak::Record r{};
    support::takeSnapshot("", zones, r.shot);
    static soak::Second s;
    int second = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int w = 0; w < workers; ++w) {
            r.worker = w;
            r.second = second;
            r.done = 1000;
            r.busy = 0.9;
            gatherer->add(r);
        }
        while (gatherer->next(s)) {
            summary->add(s);
            std::fputs(soak::rowText(layout, settings, s), sink);
            std::fflush(sink);
        }
        ++second;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["share %"] = 100 * seconds / static_cast<double>(state.iterations());
    std::fclose(sink);
    delete summary;
    delete gatherer;
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (const int p : {12, 20})
        for (const int precision : {0, 1})
            b->Args({p, precision});
}

BENCHMARK(load)->Name("soak::load")->Apply(sizes)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(blockbenchCall)->Name("blockbench")->Apply(sizes)->UseManualTime()->MinTime(1.0);
BENCHMARK(watch)->Name("soak::watch")->Unit(benchmark::kMicrosecond);
BENCHMARK(watcher)->Name("soak::watcher")->Arg(2)->Arg(4)->Arg(15)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
