// What a soak saw, second by second, and the summary made of it: the
// verdict, the sustained speed, the first throttling, the trip point, the
// highest temperature and the clocks' range.
#pragma once

#include "soak/tables.hpp"
#include "support/conditions.hpp"

namespace soak {

inline constexpr int maxWorkers = 256;
inline constexpr int maxPolicies = maxWorkers;
using support::maxZones;

// One second of the soak, gathered from every worker.
struct Second {
    int second;
    int phase;
    int task;      // -1 outside the load
    double flops;  // of the transforms finished
    double busy;   // their timed intervals, summed over the workers
    double mflops; // each worker's rate, summed
    unsigned long long done;
    unsigned long long doneBy[maxWorkers]; // by worker
    unsigned long long wrong;
    int wrongCpu;  // the processor of the first wrong result, -1 where none
    long wrongMHz; // its clock that second, 0 where not read
    int policies;
    long mhz[maxPolicies];    // 0 where not read
    long topMHz[maxPolicies]; // cpuinfo_max_freq, 0 where not read
    bool tempValid[maxZones];
    int tempMilli[maxZones];
    bool flagsValid;
    unsigned long flags;
    // The workers' own processor time and involuntary switches since their
    // records before, and how many workers gave them; the processors' time
    // stolen and in all, in ticks of /proc/stat.
    int usageWorkers;
    long long cpuMicros;
    long long involuntary;
    bool statValid;
    long long stealTicks;
    long long totalTicks;
};

// The summary's figures.  Seconds are on the series' axis (0: the start of
// the load); -1 where a thing never happened.
struct Result {
    unsigned long long checked = 0;
    unsigned long long wrong = 0;
    int wrongSecond = -1;
    int wrongCpu = -1;
    int wrongTask = -1;
    int wrongTempMilli = 0;
    bool wrongTempValid = false;
    long wrongMHz = 0;
    int loadSeconds = 0; // seconds of load seen
    bool sustainedValid = false;
    double sustained = 0; // per cent
    int throttleSecond = -1;
    long throttleMHz = 0, throttleFromMHz = 0; // a clock's drop, 0 where flags
    unsigned long throttleFlags = 0;
    int tripSecond = -1, tripZone = -1, tripMilli = 0, tripLimitMilli = 0;
    int hottestSecond = -1, hottestZone = -1, hottestMilli = 0;
    bool clockValid = false;
    long clockMin = 0, clockMax = 0, clockTop = 0;
    double topShare = 0; // per cent of the load's seconds with a clock read
    bool otherValid = false;
    double offShare = 0; // per cent of the workers' time in the load
    long long involuntary = 0;
    bool stolenValid = false;
    double stolenShare = 0; // per cent of the processors' time
};

// The summary, built one second at a time.
class Summary {
public:
    // The zones' passive trip points (support::Zones::limitMilli).
    explicit Summary(const support::Zones& zones);
    void add(const Second& s);
    // The figures, with the sustained speed of the seconds added so far.
    Result result() const;

private:
    void addLoad(const Second& s);
    void addTemperatures(const Second& s);
    void addClocks(const Second& s);

    static constexpr int window = 60;
    struct Spent {
        int task;
        double flops;
        double busy;
    };
    int limitMilli_[maxZones];
    Result r_;
    double firstFlops_[maxTasks] = {};
    double firstBusy_[maxTasks] = {};
    Spent last_[window] = {};
    int lastCount_ = 0;
    long highest_[maxPolicies] = {};
    int clockSeconds_ = 0;
    int topSeconds_ = 0;
    long long usageWorkers_ = 0, cpuMicros_ = 0, stealTicks_ = 0, totalTicks_ = 0;
};

} // namespace soak
