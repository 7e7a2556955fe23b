#include "soak/summary.hpp"

#include "harness/conditions.hpp"
#include "support/soakformat.hpp"

#include <algorithm>

namespace soak {

Summary::Summary(const support::Zones& zones)
{
    for (int z = 0; z < maxZones; ++z)
        limitMilli_[z] =
            zones.limitMilli[z] > 0 ? zones.limitMilli[z] : harness::hotMilliWithoutTrip;
}

void Summary::add(const Second& s)
{
    if (s.wrong > 0 && r_.wrong == 0) {
        r_.wrongSecond = s.second;
        r_.wrongCpu = s.wrongCpu;
        r_.wrongTask = s.task;
        r_.wrongMHz = s.wrongMHz;
        for (int z = 0; z < maxZones; ++z)
            if (s.tempValid[z] && (!r_.wrongTempValid || s.tempMilli[z] > r_.wrongTempMilli)) {
                r_.wrongTempValid = true;
                r_.wrongTempMilli = s.tempMilli[z];
            }
    }
    r_.checked += s.done;
    r_.wrong += s.wrong;
    addTemperatures(s);
    if (s.phase == load) {
        addLoad(s);
        addClocks(s);
    }
}

void Summary::addLoad(const Second& s)
{
    ++r_.loadSeconds;
    usageWorkers_ += s.usageWorkers;
    cpuMicros_ += s.cpuMicros;
    r_.involuntary += s.involuntary;
    if (s.statValid) {
        stealTicks_ += s.stealTicks;
        totalTicks_ += s.totalTicks;
    }
    if (s.task < 0)
        return;
    if (s.second < window) {
        firstFlops_[s.task] += s.flops;
        firstBusy_[s.task] += s.busy;
    }
    last_[lastCount_ % window] = {s.task, s.flops, s.busy};
    ++lastCount_;
    if (r_.throttleSecond < 0 && s.flagsValid && (s.flags & 0xf) != 0) {
        r_.throttleSecond = s.second;
        r_.throttleFlags = s.flags & 0xf;
    }
}

void Summary::addTemperatures(const Second& s)
{
    for (int z = 0; z < maxZones; ++z) {
        if (!s.tempValid[z])
            continue;
        if (r_.hottestSecond < 0 || s.tempMilli[z] > r_.hottestMilli) {
            r_.hottestSecond = s.second;
            r_.hottestZone = z;
            r_.hottestMilli = s.tempMilli[z];
        }
        if (s.phase == load && r_.tripSecond < 0 && s.tempMilli[z] >= limitMilli_[z]) {
            r_.tripSecond = s.second;
            r_.tripZone = z;
            r_.tripMilli = s.tempMilli[z];
            r_.tripLimitMilli = limitMilli_[z];
        }
    }
}

void Summary::addClocks(const Second& s)
{
    bool read = false, atTop = true;
    for (int p = 0; p < s.policies; ++p) {
        const long mhz = s.mhz[p];
        if (mhz <= 0)
            continue;
        if (r_.throttleSecond < 0 && highest_[p] > 0 &&
            static_cast<double>(mhz) <
                soakformat::throttleShare * static_cast<double>(highest_[p])) {
            r_.throttleSecond = s.second;
            r_.throttleMHz = mhz;
            r_.throttleFromMHz = highest_[p];
        }
        highest_[p] = std::max(highest_[p], mhz);
        r_.clockMin = r_.clockValid ? std::min(r_.clockMin, mhz) : mhz;
        r_.clockMax = r_.clockValid ? std::max(r_.clockMax, mhz) : mhz;
        r_.clockTop = std::max(r_.clockTop, s.topMHz[p]);
        r_.clockValid = true;
        read = true;
        atTop = atTop && s.topMHz[p] > 0 &&
                static_cast<double>(mhz) >= soakformat::topShare * static_cast<double>(s.topMHz[p]);
    }
    clockSeconds_ += read;
    topSeconds_ += read && atTop;
}

// The last minute against the first: the time the last minute's work of
// each task would have taken at that task's speed in the first minute,
// over the time it took.
Result Summary::result() const
{
    Result r = r_;
    if (clockSeconds_ > 0)
        r.topShare = 100.0 * topSeconds_ / clockSeconds_;
    r.otherValid = usageWorkers_ > 0;
    if (r.otherValid)
        r.offShare = std::max(0.0, 100.0 - static_cast<double>(cpuMicros_) / 1e4 /
                                               static_cast<double>(usageWorkers_));
    r.stolenValid = totalTicks_ > 0;
    if (r.stolenValid)
        r.stolenShare = 100.0 * static_cast<double>(stealTicks_) / static_cast<double>(totalTicks_);
    double lastFlops[maxTasks] = {}, lastBusy[maxTasks] = {};
    for (int i = 0; i < std::min(lastCount_, window); ++i) {
        lastFlops[last_[i].task] += last_[i].flops;
        lastBusy[last_[i].task] += last_[i].busy;
    }
    double atFirst = 0, took = 0;
    for (int t = 0; t < maxTasks; ++t) {
        if (firstFlops_[t] <= 0 || firstBusy_[t] <= 0 || lastBusy[t] <= 0)
            continue;
        atFirst += lastFlops[t] / (firstFlops_[t] / firstBusy_[t]);
        took += lastBusy[t];
    }
    r.sustainedValid = took > 0;
    r.sustained = took > 0 ? 100.0 * atFirst / took : 0;
    return r;
}

} // namespace soak
