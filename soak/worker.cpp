#include "soak/worker.hpp"

#include "blocked/blocked.hpp"
#include "soak/digest.hpp"
#include "support/support.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <unistd.h>

namespace soak {

volatile std::sig_atomic_t stopWorker = 0;

namespace {

timespec secondStart(const Schedule& s, int second)
{
    timespec t = s.loadStart;
    t.tv_sec += second;
    return t;
}

bool before(const timespec& a, const timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

int secondAt(const Schedule& s, const timespec& now)
{
    return static_cast<int>(std::floor(support::interval(s.loadStart, now)));
}

void sleepUntil(const timespec& when)
{
    while (!stopWorker &&
           clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
    }
}

bool send(int fd, const Record& r)
{
    for (;;) {
        const ssize_t n = write(fd, &r, sizeof r);
        if (n == static_cast<ssize_t>(sizeof r))
            return true;
        if (n >= 0 || errno != EINTR)
            return false;
    }
}

#ifdef SOAKBENCH_TEST_SEAM
// The planted fault: one bit of one result sample flipped after the
// transform, before its check.
void plantFault(const Task& task, int second, int cpu, const Plant& plant)
{
    static int planted = 0;
    if (cpu != plant.cpu || second < plant.second || planted >= plant.count)
        return;
    ++planted;
    const std::size_t n = std::size_t{1} << task.p;
    auto* bytes = task.precision == 0 ? reinterpret_cast<unsigned char*>(blocked::cDataSP)
                                      : reinterpret_cast<unsigned char*>(blocked::cDataDP);
    bytes[n / 3 * (task.precision == 0 ? sizeof(blocked::SampleSP) : sizeof(blocked::SampleDP))] ^=
        1;
}
#endif

// The transforms of one load second, until one ends at or after the
// second's end (or the worker is stopped).  The interval holds the
// transform call alone.
void runSecond(const Schedule& schedule, const Transforms& transforms, int cpu,
               [[maybe_unused]] const Plant& plant, Record& r)
{
    const Task& task = schedule.tasks[r.task];
    const timespec end = secondStart(schedule, r.second + 1);
    const int n = 1 << task.p;
    void (*const transform)(int, int) = task.precision == 0 ? transforms.sp : transforms.dp;
    const std::uint64_t known = knownDigest(task);
    do {
        support::start_time();
        transform(task.p, n);
        support::end_time();
        r.busy += support::secs;
        ++r.done;
#ifdef SOAKBENCH_TEST_SEAM
        plantFault(task, r.second, cpu, plant);
#else
        (void)cpu;
#endif
        if (resultDigest(task) != known)
            ++r.wrong;
    } while (!stopWorker && before(support::tp1, end));
}

} // namespace

bool runWorker(const Schedule& schedule, const Transforms& transforms, int worker, int cpu,
               const support::Zones& zones, int fd, const Plant& plant)
{
    const int end = schedule.loadSeconds + schedule.coolSeconds;
    timespec now{};
    support::readClock(CLOCK_MONOTONIC, &now);
    int second = std::max(-schedule.idleSeconds, secondAt(schedule, now));
    int prepared = -1;
    for (;;) {
        Record r{};
        r.worker = worker;
        r.second = second;
        r.phase = phaseOf(schedule, second);
        r.task = -1;
        if (r.phase == load) {
            r.task = second % schedule.taskCount;
            if (prepared != r.task)
                prepare(schedule.tasks[r.task]);
            prepared = r.task;
            runSecond(schedule, transforms, cpu, plant, r);
        } else {
            sleepUntil(secondStart(schedule, second + 1));
        }
        support::takeSnapshot("", zones, r.shot);
        const int next =
            r.shot.timed ? std::max(second + 1, secondAt(schedule, r.shot.at)) : second + 1;
        r.last = stopWorker != 0 || next >= end;
        if (!send(fd, r))
            return false;
        if (r.last)
            return true;
        second = next;
    }
}

} // namespace soak
