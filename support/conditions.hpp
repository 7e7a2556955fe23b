// The machine's conditions that can move a pass time: the clock of the
// processor the program runs on (as cpufreq says it, and as measured), the
// temperatures, the firmware's throttling flags, time stolen by a
// hypervisor, the program's own preemption and the other processors' work.
//
// Every reading is a small file under a root folder that the caller names
// ("" for the machine itself; a test names a fake tree), plus getrusage and
// sched_getcpu.  Each file is read where it exists and ignored where it is
// missing, empty, not a regular file, unreadable, longer than its buffer,
// garbled or out of range: a reading that cannot be had is never a
// condition.  All storage is the caller's or static: nothing is allocated.
#pragma once

#include "support/cores.hpp"
#include "support/smallfiles.hpp"

#include <cstddef>
#include <ctime>

namespace support {

inline constexpr int maxZones = 16;  // thermal_zone0 ... thermal_zone15
inline constexpr int maxTrips = 12;  // trip_point_0 ... trip_point_11 of a zone
inline constexpr int maxStates = 32; // lines of stats/time_in_state
inline constexpr int nameSize = 24;  // a governor's or a zone's name, with its zero
// The most of /proc/stat read where its lines of each processor are asked
// for: some 110 bytes a processor with large counters, so maxCpus of them.
inline constexpr std::size_t statSize = 32 * 1024;

// What does not change during a run: the thermal zones whose temperature
// can move the processor's clock, their names and passive trip points.
// Read once, before the first snapshot.  A zone is watched where the kernel
// slows the processor at its passive trip point, or where its type names
// the processor or its chip ("cpu", "soc", "core", "pkg": a Raspberry Pi's
// cpu-thermal, x86_pkg_temp), whose firmware slows the clock on its own;
// where no zone is either, every zone there is.  A laptop's wireless card,
// chipset and ACPI sensors move no clock and are not read.
struct Zones {
    bool watched[maxZones];
    char type[maxZones][nameSize]; // "cpu-thermal", or "" where not given
    int limitMilli[maxZones];      // its passive trip point, or 0 where none is given
};

// The cpufreq policy of the processor the program ran on.
struct ClockReading {
    bool valid;    // the current and the top clock were read
    int policy;    // its policy's number (policyN), or the processor's
    long curKHz;   // scaling_cur_freq
    long topKHz;   // cpuinfo_max_freq
    long limitKHz; // scaling_max_freq, 0 where not read
    char governor[nameSize];
    int states; // lines read from stats/time_in_state (0: none)
    long stateKHz[maxStates];
    long long stateTicks[maxStates]; // time at that clock, in 10 ms
};

// One moment of the run.
struct Snapshot {
    bool timed;  // at holds a reading of the pass clock
    timespec at; // CLOCK_MONOTONIC, through support::readClock
    int cpu;     // sched_getcpu, -1 where unknown
    ClockReading clock;
    bool tempValid[maxZones];
    int tempMilli[maxZones];
    bool throttledValid;
    unsigned long throttled; // get_throttled: bits 0-3 now, 16-19 since boot
    bool statValid;
    long long stealTicks; // /proc/stat, all processors
    long long totalTicks;
    bool usageValid;
    long involuntary;    // getrusage: involuntary context switches
    long long cpuMicros; // getrusage: user and system time
};

// The time of each processor from /proc/stat's lines "cpuN ...", in ticks:
// busy (user, nice, system, irq, softirq: neither idle nor waiting nor
// stolen) and in all (the eight fields).  Processors maxCpus and above, and
// a line cut by the end of the text read, are not read.
struct ProcessorTimes {
    bool valid; // the file was read
    bool read[maxCpus];
    long long busy[maxCpus];
    long long total[maxCpus];
};

// The clock of the processor the program is on, measured by the chain
// (support/clockchain.hpp) and compared with what cpufreq says of that
// processor at the same moment: its scaling_cur_freq read before and after
// the chain, which must agree, and its top.
struct MeasuredClock {
    bool valid;
    int cpu;           // sched_getcpu, the same before and after the chain
    long measuredKHz;  // the chain's figure
    long curKHz;       // scaling_cur_freq
    long topKHz;       // cpuinfo_max_freq
};

// Reads the zones under root ("" for the machine itself).
void readZones(const char* root, Zones& zones);

// The parts of a snapshot that a caller may ask for.  The pass clock and
// the processor are read at every snapshot; a part not asked for is left
// unread (its readings not valid).
enum SnapshotPart : unsigned {
    clockPart = 1,    // the cpufreq policy of the processor
    heatPart = 2,     // the zones' temperatures
    firmwarePart = 4, // get_throttled
    countersPart = 8, // /proc/stat and getrusage
    everyPart = clockPart | heatPart | firmwarePart | countersPart,
};

// Takes a snapshot of the conditions under root: the parts asked for.
// Where `processors` is given and the counters are asked for, /proc/stat's
// lines of each processor are read into it from the same text.
void takeSnapshot(const char* root, const Zones& zones, Snapshot& shot, unsigned parts = everyPart,
                  ProcessorTimes* processors = nullptr);

// Measures the clock of the processor the program is on, where the
// measurement can be trusted: `native` (the machine's cpuinfo describes the
// program's own architecture: never under an emulator, whose chain runs at
// no clock of a core), this build has a chain (measureChain), and cpufreq
// under root gives a current clock for the processor.  Invalid otherwise,
// and where the processor or cpufreq's figure changed during the chain.
void measureClock(const char* root, bool native, MeasuredClock& clock);

} // namespace support
