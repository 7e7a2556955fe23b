#include "soak/text.hpp"

#include "harness/append.hpp"
#include "support/soakformat.hpp"
#include "support/support.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace soak {

using harness::append;

namespace {

char text[16384];
char small[64];

// "45.2" for millidegrees.
const char* degrees(int milli)
{
    std::snprintf(small, sizeof small, "%.1f", milli / 1000.0);
    return small;
}

// A right-aligned cell of the series: the text, or `none`.
void cell(std::size_t& used, int width, const char* value)
{
    append(text, used, " %*s", width - 1, value);
}

void firmwareWords(unsigned long flags, char* out, std::size_t size)
{
    std::size_t used = 0;
    out[0] = '\0';
    for (int bit = 0; bit < 4; ++bit)
        if ((flags & (1ul << bit)) != 0)
            append(out, size, used, used == 0 ? "%s" : ", %s", logformat::firmwareFlagNames[bit]);
}

} // namespace

const char* settingsText(const Settings& s)
{
    char cpus[1024], tasks[512];
    formatCpus(s.cpus, s.cpuCount, cpus, sizeof cpus);
    formatTasks(s.tasks, s.taskCount, tasks, sizeof tasks);
    std::snprintf(text, sizeof text, soakformat::settingsFormat, s.loadSeconds, s.idleSeconds,
                  s.coolSeconds, cpus, tasks);
    return text;
}

const char* zonesText(const Layout& layout, const support::Zones& zones)
{
    std::size_t used = 0;
    text[0] = '\0';
    for (int i = 0; i < layout.zones; ++i) {
        const int z = layout.zone[i];
        char trip[32];
        if (zones.limitMilli[z] > 0)
            std::snprintf(trip, sizeof trip, "%.1f \u00b0C", zones.limitMilli[z] / 1000.0);
        else
            std::snprintf(trip, sizeof trip, "%s", soakformat::noTrip);
        append(text, used, soakformat::zoneFormat, z,
               zones.type[z][0] != '\0' ? zones.type[z] : soakformat::none, trip);
    }
    return text;
}

const char* policiesText(const Layout& layout)
{
    std::size_t used = 0;
    text[0] = '\0';
    for (int p = 0; p < layout.policies; ++p) {
        int cpus[maxWorkers], count = 0;
        for (int w = 0; w < layout.workers; ++w)
            if (layout.policyOf[w] == p)
                cpus[count++] = layout.cpus[w];
        char list[1024], limit[32];
        formatCpus(cpus, count, list, sizeof list);
        if (layout.limitKHz[p] > 0)
            std::snprintf(limit, sizeof limit, "%ld MHz", layout.limitKHz[p] / 1000);
        else
            std::snprintf(limit, sizeof limit, "%s", soakformat::unknown);
        append(text, used, soakformat::policyFormat, layout.policyId[p], list,
               layout.topKHz[p] / 1000, limit,
               layout.governor[p][0] != '\0' ? layout.governor[p] : soakformat::unknown);
    }
    return text;
}

const char* headingText(const Layout& layout)
{
    using namespace soakformat;
    std::size_t used = 0;
    text[0] = '\0';
    const int widths[] = {secondWidth, phaseWidth, sizeWidth, precisionWidth, mflopsWidth};
    for (int i = 0; i < 5; ++i)
        cell(used, widths[i], fixedColumns[i]);
    char name[32];
    for (int w = 0; w < layout.workers; ++w) {
        std::snprintf(name, sizeof name, cpuColumn, layout.cpus[w]);
        cell(used, doneWidth, name);
    }
    for (int p = 0; p < layout.policies; ++p) {
        std::snprintf(name, sizeof name, policyColumn, layout.policyId[p]);
        cell(used, clockWidth, name);
    }
    for (int z = 0; z < layout.zones; ++z) {
        std::snprintf(name, sizeof name, zoneColumn, layout.zone[z]);
        cell(used, tempWidth, name);
    }
    cell(used, flagsWidth, lastColumns[0]);
    cell(used, wrongWidth, lastColumns[1]);
    append(text, used, "%s", "\n");
    return text;
}

const char* rowText(const Layout& layout, const Settings& settings, const Second& s)
{
    using namespace soakformat;
    std::size_t used = 0;
    text[0] = '\0';
    char value[32];
    std::snprintf(value, sizeof value, "%d", s.second);
    cell(used, secondWidth, value);
    cell(used, phaseWidth, phaseNames[s.phase]);
    const bool task = s.task >= 0;
    std::snprintf(value, sizeof value, "%dK", task ? 1 << (settings.tasks[s.task].p - 10) : 0);
    cell(used, sizeWidth, task ? value : none);
    cell(used, precisionWidth,
         task ? logformat::precisionName(settings.tasks[s.task].precision) : none);
    std::snprintf(value, sizeof value, "%.1f", s.mflops);
    cell(used, mflopsWidth, value);
    for (int w = 0; w < layout.workers; ++w) {
        std::snprintf(value, sizeof value, "%llu", s.doneBy[w]);
        cell(used, doneWidth, value);
    }
    for (int p = 0; p < layout.policies; ++p) {
        std::snprintf(value, sizeof value, "%ld", s.mhz[p]);
        cell(used, clockWidth, s.mhz[p] > 0 ? value : none);
    }
    for (int z = 0; z < layout.zones; ++z) {
        const int zone = layout.zone[z];
        cell(used, tempWidth, s.tempValid[zone] ? degrees(s.tempMilli[zone]) : none);
    }
    std::snprintf(value, sizeof value, "%lx", s.flags);
    cell(used, flagsWidth, s.flagsValid ? value : none);
    std::snprintf(value, sizeof value, "%llu", s.wrong);
    cell(used, wrongWidth, value);
    append(text, used, "%s", "\n");
    return text;
}

const char* summaryText(const Result& r, const Settings& settings, const Stop& stop)
{
    using namespace soakformat;
    std::size_t used = 0;
    text[0] = '\0';
    if (r.wrong == 0) {
        append(text, used, stableFormat, r.checked);
    } else {
        const Task& t = settings.tasks[std::max(r.wrongTask, 0)];
        char temp[72], mhz[32];
        std::snprintf(temp, sizeof temp, "%s", r.wrongTempValid ? degrees(r.wrongTempMilli) : none);
        std::snprintf(mhz, sizeof mhz, "%ld", r.wrongMHz);
        append(text, used, wrongFormat, r.wrong, r.checked, r.wrongSecond, r.wrongCpu,
               1 << (t.p - 10), logformat::precisionName(t.precision), temp,
               r.wrongMHz > 0 ? mhz : none);
    }
    if (stop.by[0] != '\0')
        append(text, used, stoppedFormat, stop.by, stop.second, r.loadSeconds,
               settings.loadSeconds);
    if (r.sustainedValid)
        append(text, used, sustainedFormat, r.sustained);
    else
        append(text, used, "%s", sustainedNone);
    if (r.throttleSecond >= 0 && r.throttleMHz > 0) {
        append(text, used, throttleClockFormat, r.throttleSecond, r.throttleMHz, r.throttleFromMHz);
    } else if (r.throttleSecond >= 0) {
        char words[128];
        firmwareWords(r.throttleFlags, words, sizeof words);
        append(text, used, throttleFirmwareFormat, r.throttleSecond, words);
    } else {
        append(text, used, "%s", throttleNone);
    }
    if (r.tripSecond >= 0)
        append(text, used, tripFormat, r.tripSecond, r.tripMilli / 1000.0, r.tripZone,
               r.tripLimitMilli / 1000.0);
    else
        append(text, used, "%s", tripNone);
    if (r.hottestSecond >= 0)
        append(text, used, hottestFormat, r.hottestMilli / 1000.0, r.hottestZone, r.hottestSecond);
    else
        append(text, used, "%s", hottestNone);
    if (r.clockValid)
        append(text, used, clockFormat, r.clockMin, r.clockMax, r.clockTop, r.topShare);
    else
        append(text, used, "%s", clockNone);
    char stolen[32];
    std::snprintf(stolen, sizeof stolen, "%.1f", r.stolenShare);
    if (r.otherValid)
        append(text, used, otherWorkFormat, r.offShare, r.involuntary,
               r.stolenValid ? stolen : none);
    else
        append(text, used, "%s", otherWorkNone);
    append(text, used, endFormat, support::timeday);
    return text;
}

void Progress::add(const Second& s)
{
    ++seconds_;
    phase_ = s.phase;
    if (s.phase == load) {
        ++loadSeconds_;
        mflops_ += s.mflops;
    }
    for (int p = 0; p < s.policies; ++p)
        if (s.mhz[p] > 0) {
            mhzLo_ = mhzLo_ > 0 ? std::min(mhzLo_, s.mhz[p]) : s.mhz[p];
            mhzHi_ = std::max(mhzHi_, s.mhz[p]);
        }
    for (int z = 0; z < maxZones; ++z)
        if (s.tempValid[z] && (!hot_ || s.tempMilli[z] > hottest_)) {
            hot_ = true;
            hottest_ = s.tempMilli[z];
        }
    if (s.flagsValid) {
        flagsValid_ = true;
        flags_ |= s.flags;
    }
}

const char* Progress::line(int second, unsigned long long wrongSoFar)
{
    char mhz[48], temp[72], flags[32];
    if (mhzHi_ == 0)
        std::snprintf(mhz, sizeof mhz, "%s", soakformat::none);
    else if (mhzLo_ == mhzHi_)
        std::snprintf(mhz, sizeof mhz, "%ld", mhzHi_);
    else
        std::snprintf(mhz, sizeof mhz, "%ld-%ld", mhzLo_, mhzHi_);
    std::snprintf(temp, sizeof temp, "%s", hot_ ? degrees(hottest_) : soakformat::none);
    if (flagsValid_)
        std::snprintf(flags, sizeof flags, "%lx", flags_);
    else
        std::snprintf(flags, sizeof flags, "%s", soakformat::none);
    std::snprintf(text, sizeof text, soakformat::progressFormat, second,
                  soakformat::phaseNames[phase_], loadSeconds_ > 0 ? mflops_ / loadSeconds_ : 0.0,
                  mhz, temp, flags, wrongSoFar);
    *this = Progress{};
    return text;
}

} // namespace soak
