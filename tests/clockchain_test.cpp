// The clock measured by the chain of additions on this machine, under a
// CPU hog on every processor: within its accuracy of an independent count
// of the core's cycles, or no figure at all; and beside an honest kernel's
// claim (that count), never a line.
//
// The independent count: the core's cycle counter where the kernel gives
// it (perf_event_open), or on x86-64 a chain of dependent 64-bit
// multiplies, three cycles each on every x86-64 core since Core 2 and K10,
// which times another unit of the core than the chain's additions.  The
// time stamp counter's rate is printed beside them: it runs at a fixed
// rate, which is the core's only where the core never changes its clock.
#include "harness/conditions.hpp"
#include "kit/skip.hpp"
#include "support/clockchain.hpp"
#include "support/conditions.hpp"
#include "support/cores.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <linux/perf_event.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>
#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace {

double now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// How close the independent count lies to the core's clock: the fastest of
// its tries, as the chain's; its two counts around a measurement must agree
// within this too, or the clock moved and the sample tells nothing.
constexpr double independentAccuracy = 0.01;
// How close the chain lies to it with a hog on every processor: a program on
// the core's other hardware thread takes a share of the adder that the chain
// of additions runs on, more than of the multiplier (up to 2.9 % below it
// here, with the other suites running beside this one).  Still half the
// clock-claim line's 10 %, so an honest kernel's figure never gets a line.
constexpr double accuracyUnderLoad = 0.05;

// The core's cycles per second from its cycle counter during a chain, the
// highest of a few tries (an interrupted try counts fewer cycles a second);
// 0 where the kernel gives no such counter (a virtual machine's often).
struct CycleCounter {
    int fd = -1;
    CycleCounter()
    {
        perf_event_attr a{};
        a.size = sizeof a;
        a.type = PERF_TYPE_HARDWARE;
        a.config = PERF_COUNT_HW_CPU_CYCLES;
        a.disabled = 1;
        a.exclude_kernel = 1;
        a.exclude_hv = 1;
        fd = static_cast<int>(syscall(SYS_perf_event_open, &a, 0, -1, -1, 0));
    }
    ~CycleCounter()
    {
        if (fd >= 0)
            close(fd);
    }
    long kHz() const
    {
        double best = 0;
        for (int k = 0; fd >= 0 && k < 6; ++k) {
            long long cycles = 0;
            ioctl(fd, PERF_EVENT_IOC_RESET, 0);
            const double t0 = now();
            ioctl(fd, PERF_EVENT_IOC_ENABLE, 0);
            support::additionChain(support::chainRounds);
            ioctl(fd, PERF_EVENT_IOC_DISABLE, 0);
            const double t1 = now();
            if (read(fd, &cycles, sizeof cycles) != sizeof cycles || cycles <= 0)
                return 0;
            best = std::max(best, static_cast<double>(cycles) / (t1 - t0));
        }
        return static_cast<long>(best / 1000);
    }
};

#if defined(__x86_64__)
long multiplyChainKHz()
{
    double fastest = 1e9;
    for (int k = 0; k < 6; ++k) {
        unsigned long x = 3, y = 1;
        const double t0 = now();
        for (int r = 0; r < support::chainRounds; ++r)
            asm volatile(".rept 1000\n\timulq %1, %0\n\t.endr" : "+r"(x) : "r"(y));
        fastest = std::min(fastest, now() - t0);
    }
    return static_cast<long>(3.0 * support::chainRounds * 1000 / fastest / 1000);
}

// The time stamp counter's ticks a second, over 50 ms.
long tscKHz()
{
    const double t0 = now();
    const unsigned long long c0 = __rdtsc();
    while (now() - t0 < 0.05) {
    }
    return static_cast<long>(static_cast<double>(__rdtsc() - c0) / (now() - t0) / 1000);
}
#else
long multiplyChainKHz() { return 0; }
long tscKHz() { return 0; }
#endif

// The independent count, and what it is.
long independentKHz(const CycleCounter& counter, const char*& what)
{
    what = "the cycle counter";
    if (const long k = counter.kHz(); k > 0)
        return k;
    what = "a chain of multiplies";
    return multiplyChainKHz();
}

// A CPU hog on every processor that the test may use, each pinned to its
// own, while it lives.
struct Hogs {
    std::atomic<bool> stop{false};
    std::atomic<int> spinning{0};
    std::vector<std::thread> threads;
    explicit Hogs(const cpu_set_t& allowed)
    {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &allowed))
                threads.emplace_back([this, cpu] {
                    cpu_set_t one;
                    CPU_ZERO(&one);
                    CPU_SET(cpu, &one);
                    sched_setaffinity(0, sizeof one, &one);
                    ++spinning;
                    unsigned long spin = 0;
                    while (!stop.load(std::memory_order_relaxed))
                        asm volatile("" : "+r"(spin));
                });
        while (spinning < static_cast<int>(threads.size()))
            std::this_thread::yield();
    }
    ~Hogs()
    {
        stop = true;
        for (std::thread& t : threads)
            t.join();
    }
};

TEST(MeasuredClock, WithinItsAccuracyUnderAHogOnEveryProcessorOrNone)
{
    support::Cores cores{};
    support::readCores("", cores);
    if (!cores.native || support::measureChain == nullptr)
        FFTBENCH_SKIP(testing_support::Lack::build,
                      "the clock is measured only on the processor of this build's own "
                      "architecture (not under an emulator) and where the build has the chain");
    const CycleCounter counter;
    const char* what = "";
    if (independentKHz(counter, what) <= 0)
        FFTBENCH_SKIP(testing_support::Lack::build,
                      "no independent count of the core's cycles here (no cycle counter, and no "
                      "chain of multiplies on this architecture)");
    // The thread stays on its processor, as the program's measurement
    // requires; a hog runs beside it there and on every other one.
    cpu_set_t allowed, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0) << std::strerror(errno);
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    const long tsc = tscKHz();
    int figures = 0, none = 0, moved = 0;
    {
        const Hogs hogs(allowed);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0) << std::strerror(errno);
        const double start = now();
        for (int round = 0; round < 200 && (figures < 20 || round < 20) && now() - start < 10;
             ++round) {
            const long before = independentKHz(counter, what);
            const long chain = support::chainKHz();
            const long after = independentKHz(counter, what);
            if (before <= 0 || after <= 0 ||
                std::abs(static_cast<double>(after) / static_cast<double>(before) - 1) >
                    independentAccuracy) {
                ++moved;
                continue;
            }
            if (chain == 0) {
                ++none;
                continue;
            }
            ++figures;
            const double truth = (static_cast<double>(before) + static_cast<double>(after)) / 2;
            EXPECT_NEAR(static_cast<double>(chain) / truth, 1.0, accuracyUnderLoad)
                << "chain " << chain << " kHz, " << what << " " << before << " and " << after;
            // An honest kernel that says what the core runs at gets no line.
            harness::SweepConditions s{};
            s.measured[0] = {true, 0, chain, static_cast<long>(truth), static_cast<long>(truth)};
            harness::formatConditions(s);
            EXPECT_STREQ(harness::conditionchars, "") << "chain " << chain << " kHz";
        }
    }
    sched_setaffinity(0, sizeof allowed, &allowed);
    std::printf("measured clock: %d figures, %d none, %d with the clock moving; the chain %ld "
                "kHz, %s %ld kHz, the time stamp counter %ld kHz\n",
                figures, none, moved, support::chainKHz(), what, independentKHz(counter, what),
                tsc);
    EXPECT_GT(figures, 0) << "no measurement gave a figure, under the hogs";
}

} // namespace
