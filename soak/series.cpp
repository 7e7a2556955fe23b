#include "soak/series.hpp"

#include "support/soakformat.hpp"

#include <algorithm>
#include <cstring>

namespace soak {

Gatherer::Gatherer(const Schedule& schedule, const support::Zones& zones, Layout& layout)
    : schedule_(schedule), layout_(layout), next_(-schedule.idleSeconds)
{
    for (int w = 0; w < maxWorkers; ++w)
        reached_[w] = next_ - 1;
    layout_.zones = 0;
    for (int z = 0; z < maxZones; ++z)
        if (zones.watched[z])
            layout_.zone[layout_.zones++] = z;
}

Gatherer::Slot& Gatherer::slotOf(int second)
{
    // A second already handed out takes its late records into the oldest
    // one still open.
    second = std::max(second, next_);
    Slot& slot = slots_[((second % ring) + ring) % ring];
    if (!slot.used || slot.second != second) {
        std::memset(&slot, 0, sizeof slot);
        slot.used = true;
        slot.second = second;
        slot.wrongWorker = -1;
    }
    return slot;
}

void Gatherer::add(const Record& r)
{
    if (r.worker < 0 || r.worker >= layout_.workers)
        return;
    reached_[r.worker] = std::max(reached_[r.worker], r.second);
    if (r.last)
        ended_[r.worker] = true;
    Slot& slot = slotOf(r.second);
    const int w = r.worker;
    slot.done[w] += r.done;
    slot.busy[w] += r.busy;
    if (r.wrong > 0 && slot.wrong == 0)
        slot.wrongWorker = w;
    slot.wrong += r.wrong;
    slot.clockValid[w] = r.shot.clock.valid;
    const support::ClockReading& c = r.shot.clock;
    slot.clock[w] = {c.policy, c.curKHz, c.topKHz, c.limitKHz, {}};
    std::memcpy(slot.clock[w].governor, c.governor, sizeof c.governor);
    for (int z = 0; z < maxZones; ++z)
        if (r.shot.tempValid[z]) {
            slot.tempValid[z] = true;
            slot.tempMilli[z] = r.shot.tempMilli[z];
        }
    if (r.shot.throttledValid) {
        slot.flagsValid = true;
        slot.flags |= r.shot.throttled;
    }
    addUsage(slot, r);
}

// The differences of the worker's processor time, its involuntary switches
// and (the first worker's) /proc/stat since its record before.
void Gatherer::addUsage(Slot& slot, const Record& r)
{
    Usage& u = usage_[r.worker];
    const support::Snapshot& s = r.shot;
    if (s.usageValid && u.valid) {
        ++slot.usageWorkers;
        slot.cpuMicros += s.cpuMicros - u.cpuMicros;
        slot.involuntary += s.involuntary - u.involuntary;
    }
    if (r.worker == 0 && s.statValid && u.statValid && s.totalTicks > u.totalTicks) {
        slot.statValid = true;
        slot.stealTicks += s.stealTicks - u.stealTicks;
        slot.totalTicks += s.totalTicks - u.totalTicks;
    }
    u = {s.usageValid, s.cpuMicros, s.involuntary, s.stealTicks, s.totalTicks, s.statValid};
}

void Gatherer::ended(int worker)
{
    if (worker >= 0 && worker < maxWorkers)
        ended_[worker] = true;
}

// The policies are those the first second gave a clock for.
void Gatherer::learnLayout(const Slot& slot)
{
    layout_.policies = 0;
    for (int w = 0; w < layout_.workers; ++w) {
        layout_.policyOf[w] = -1;
        if (!slot.used || !slot.clockValid[w])
            continue;
        const Clock& c = slot.clock[w];
        int column = 0;
        while (column < layout_.policies && layout_.policyId[column] != c.policy)
            ++column;
        if (column == layout_.policies) {
            layout_.policyId[column] = c.policy;
            layout_.topKHz[column] = c.topKHz;
            layout_.limitKHz[column] = c.limitKHz;
            std::memcpy(layout_.governor[column], c.governor, sizeof c.governor);
            ++layout_.policies;
        }
        layout_.policyOf[w] = column;
    }
    layoutKnown_ = true;
}

void Gatherer::fill(const Slot& slot, int second, Second& out) const
{
    std::memset(&out, 0, sizeof out);
    out.second = second;
    out.phase = phaseOf(schedule_, second);
    out.task = out.phase == load ? second % schedule_.taskCount : -1;
    out.wrongCpu = -1;
    out.policies = layout_.policies;
    if (!slot.used)
        return;
    const int p = out.task >= 0 ? schedule_.tasks[out.task].p : 0;
    for (int w = 0; w < layout_.workers; ++w) {
        out.doneBy[w] = slot.done[w];
        out.done += slot.done[w];
        const double flops = static_cast<double>(slot.done[w]) * soakformat::flopsOf(p);
        out.flops += flops;
        out.busy += slot.busy[w];
        if (slot.busy[w] > 0)
            out.mflops += flops / slot.busy[w] / 1e6;
        const int column = layout_.policyOf[w];
        if (column >= 0 && slot.clockValid[w] && slot.clock[w].policy == layout_.policyId[column] &&
            out.mhz[column] == 0) {
            out.mhz[column] = slot.clock[w].curKHz / 1000;
            out.topMHz[column] = slot.clock[w].topKHz / 1000;
        }
    }
    out.wrong = slot.wrong;
    if (slot.wrongWorker >= 0) {
        out.wrongCpu = layout_.cpus[slot.wrongWorker];
        out.wrongMHz =
            slot.clockValid[slot.wrongWorker] ? slot.clock[slot.wrongWorker].curKHz / 1000 : 0;
    }
    std::memcpy(out.tempValid, slot.tempValid, sizeof out.tempValid);
    std::memcpy(out.tempMilli, slot.tempMilli, sizeof out.tempMilli);
    out.flagsValid = slot.flagsValid;
    out.flags = slot.flags;
    out.usageWorkers = slot.usageWorkers;
    out.cpuMicros = slot.cpuMicros;
    out.involuntary = slot.involuntary;
    out.statValid = slot.statValid;
    out.stealTicks = slot.stealTicks;
    out.totalTicks = slot.totalTicks;
}

bool Gatherer::next(Second& out)
{
    const int end = schedule_.loadSeconds + schedule_.coolSeconds;
    if (next_ >= end)
        return false;
    bool allEnded = true;
    int furthest = next_ - 1;
    for (int w = 0; w < layout_.workers; ++w) {
        if (!ended_[w] && reached_[w] < next_)
            return false;
        allEnded = allEnded && ended_[w];
        furthest = std::max(furthest, reached_[w]);
    }
    // Once every worker has ended, the seconds after the last reported
    // one are not seconds of this soak.
    if (allEnded && next_ > furthest)
        return false;
    Slot& slot = slots_[((next_ % ring) + ring) % ring];
    const bool mine = slot.used && slot.second == next_;
    if (!layoutKnown_)
        learnLayout(slot);
    static const Slot empty{};
    fill(mine ? slot : empty, next_, out);
    if (mine)
        slot.used = false;
    ++next_;
    return true;
}

} // namespace soak
