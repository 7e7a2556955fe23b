// The watcher's side of the workers' records: each second gathered from
// every worker into one Second, handed out in order once every worker has
// gone past it, and the columns of the series.
#pragma once

#include "soak/summary.hpp"
#include "soak/worker.hpp"

namespace soak {

// The columns of the series: a worker per chosen processor, the cpufreq
// policies those processors gave a clock for in the first second, the
// thermal zones read at the start.
struct Layout {
    int workers = 0;
    int cpus[maxWorkers] = {};
    int policies = 0;
    int policyId[maxPolicies] = {};
    int policyOf[maxWorkers] = {}; // column of each worker's policy, -1 for none
    long limitKHz[maxPolicies] = {};
    char governor[maxPolicies][support::nameSize] = {};
    long topKHz[maxPolicies] = {};
    int zones = 0;
    int zone[maxZones] = {};
};

class Gatherer {
public:
    Gatherer(const Schedule& schedule, const support::Zones& zones, Layout& layout);
    // A worker's record, into its second.
    void add(const Record& r);
    // A worker that sends no more (ended, or lost).
    void ended(int worker);
    // The next second once every worker has gone past it or ended, in
    // order; false where it is not complete yet (or every second is out).
    bool next(Second& out);
    bool layoutKnown() const { return layoutKnown_; }

private:
    static constexpr int ring = 64;
    // What the series keeps of a worker's clock reading.
    struct Clock {
        int policy;
        long curKHz;
        long topKHz;
        long limitKHz;
        char governor[support::nameSize];
    };
    struct Slot {
        bool used;
        int second;
        unsigned long long done[maxWorkers];
        double busy[maxWorkers];
        unsigned long long wrong;
        int wrongWorker;
        bool clockValid[maxWorkers];
        Clock clock[maxWorkers];
        bool tempValid[maxZones];
        int tempMilli[maxZones];
        bool flagsValid;
        unsigned long flags;
        int usageWorkers;
        long long cpuMicros, involuntary;
        bool statValid;
        long long stealTicks, totalTicks;
    };
    // Each worker's readings of its last record, for the differences.
    struct Usage {
        bool valid;
        long long cpuMicros, involuntary, stealTicks, totalTicks;
        bool statValid;
    };
    void addUsage(Slot& slot, const Record& r);
    Slot& slotOf(int second);
    void learnLayout(const Slot& slot);
    void fill(const Slot& slot, int second, Second& out) const;

    const Schedule& schedule_;
    Layout& layout_;
    bool layoutKnown_ = false;
    int next_;
    int reached_[maxWorkers];
    bool ended_[maxWorkers] = {};
    Slot slots_[ring] = {};
    Usage usage_[maxWorkers] = {};
};

} // namespace soak
