// Sample soaks and their log text, as soakbench writes them (every text
// from support/soakformat.hpp), for the tests of fftlog's soak reader and
// outputs.
#pragma once

#include "fftlog/tools/samplelog.hpp"
#include "support/logformat.hpp"
#include "support/soakformat.hpp"

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace fftlog::sample {

struct SoakRowPlan {
    int second = 0;
    int phase = 1; // soakformat::phaseNames
    int task = -1; // into SoakPlan::tasks, -1 outside the load
    double mflops = 0;
    std::vector<long long> done; // by processor
    std::vector<long> mhz;       // by policy, 0: not read
    std::vector<int> tenths;     // by zone, INT_MIN: not read
    long long flags = -1;        // -1: not read
    unsigned long long wrong = 0;
};

struct SoakPlan {
    std::string cpuinfo = "model name\t: Sample Board CPU\n";
    std::string versionText = "Linux version 6.1.0-sample (sample) #1 SMP\n";
    std::string start = "Mon Dec 21 08:50:14 2026";
    int load = 10, idle = 2, cool = 2;
    std::vector<int> cpus = {0, 1};
    std::vector<std::pair<int, int>> tasks = {{4, 0}, {4, 1}}; // size in K, precision
    struct Zone {
        int number;
        std::string type;
        int tripTenths; // 0: none
    };
    std::vector<Zone> zones = {{0, "cpu-thermal", 800}};
    struct Policy {
        int number;
        std::string processors;
        long top, limit; // MHz, limit 0: unknown
        std::string governor;
    };
    std::vector<Policy> policies = {{0, "0-1", 1500, 1500, "ondemand"}};
    std::vector<SoakRowPlan> rows;
    std::vector<std::string> summary; // each with its newline
    std::string end = "Mon Dec 21 08:50:28 2026";
};

template <class... Args> std::string printed(const char* format, Args... args)
{
    char text[1024];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

inline std::string cellText(int width, const std::string& value)
{
    return printed(" %*s", width - 1, value.c_str());
}

inline std::string soakHeading(const SoakPlan& s)
{
    using namespace soakformat;
    const int widths[] = {secondWidth, phaseWidth, sizeWidth, precisionWidth, mflopsWidth};
    std::string out;
    for (int i = 0; i < 5; ++i)
        out += cellText(widths[i], fixedColumns[i]);
    for (const int c : s.cpus)
        out += cellText(doneWidth, printed(cpuColumn, c));
    for (const SoakPlan::Policy& p : s.policies)
        out += cellText(clockWidth, printed(policyColumn, p.number));
    for (const SoakPlan::Zone& z : s.zones)
        out += cellText(tempWidth, printed(zoneColumn, z.number));
    return out + cellText(flagsWidth, lastColumns[0]) + cellText(wrongWidth, lastColumns[1]) + "\n";
}

inline std::string soakRow(const SoakPlan& s, const SoakRowPlan& r)
{
    using namespace soakformat;
    const bool task = r.task >= 0;
    const std::size_t at = task ? static_cast<std::size_t>(r.task) : 0;
    std::string out =
        cellText(secondWidth, std::to_string(r.second)) + cellText(phaseWidth, phaseNames[r.phase]);
    out += cellText(sizeWidth, task ? std::to_string(s.tasks[at].first) + "K" : none);
    out += cellText(precisionWidth, task ? logformat::precisionName(s.tasks[at].second) : none);
    out += cellText(mflopsWidth, printed("%.1f", r.mflops));
    for (std::size_t c = 0; c < s.cpus.size(); ++c)
        out += cellText(doneWidth, std::to_string(c < r.done.size() ? r.done[c] : 0));
    for (std::size_t p = 0; p < s.policies.size(); ++p) {
        const long mhz = p < r.mhz.size() ? r.mhz[p] : 0;
        out += cellText(clockWidth, mhz > 0 ? std::to_string(mhz) : none);
    }
    for (std::size_t z = 0; z < s.zones.size(); ++z) {
        const int t = z < r.tenths.size() ? r.tenths[z] : INT_MIN;
        out += cellText(tempWidth, t != INT_MIN ? printed("%.1f", t / 10.0) : none);
    }
    out += cellText(flagsWidth, r.flags >= 0 ? printed("%llx", r.flags) : none);
    return out + cellText(wrongWidth, std::to_string(r.wrong)) + "\n";
}

// The settings line, the zone and policy lines.
inline std::string soakSettings(const SoakPlan& s)
{
    std::string cpus, tasks;
    for (std::size_t i = 0; i < s.cpus.size();) {
        std::size_t j = i;
        while (j + 1 < s.cpus.size() && s.cpus[j + 1] == s.cpus[j] + 1)
            ++j;
        // Piece by piece: g++ 12 warns falsely (-Wrestrict) for a chain of +
        // on a temporary string.
        cpus += i == 0 ? "" : ",";
        cpus += std::to_string(s.cpus[i]);
        if (j > i) {
            cpus += '-';
            cpus += std::to_string(s.cpus[j]);
        }
        i = j + 1;
    }
    for (const auto& [k, p] : s.tasks) {
        tasks += tasks.empty() ? "" : ", ";
        tasks += std::to_string(k);
        tasks += "K ";
        tasks += logformat::precisionName(p);
    }
    std::string out =
        printed(soakformat::settingsFormat, s.load, s.idle, s.cool, cpus.c_str(), tasks.c_str());
    for (const SoakPlan::Zone& z : s.zones)
        out += printed(soakformat::zoneFormat, z.number, z.type.c_str(),
                       z.tripTenths > 0 ? printed("%.1f \u00b0C", z.tripTenths / 10.0).c_str()
                                        : soakformat::noTrip);
    for (const SoakPlan::Policy& p : s.policies)
        out += printed(soakformat::policyFormat, p.number, p.processors.c_str(), p.top,
                       p.limit > 0 ? printed("%ld MHz", p.limit).c_str() : soakformat::unknown,
                       p.governor.c_str());
    return out;
}

inline std::string soakText(const SoakPlan& s)
{
    std::string out = rule;
    out += "\n" + s.cpuinfo + " \n" + logformat::versionHeading + s.versionText + " \n\n" + rule +
           "\n" + printed(logformat::headerFormat, soakformat::title, s.start.c_str()) + "\n" +
           soakSettings(s) + soakHeading(s);
    for (const SoakRowPlan& r : s.rows)
        out += soakRow(s, r);
    for (const std::string& line : s.summary)
        out += line;
    return out + printed(soakformat::endFormat, (s.end + "\n").c_str()) + "\n";
}

// A soak of two processors: 2 s idle, 10 s of load, 2 s of cool-down.  Its
// clock falls to 1200 MHz in seconds 4 and 5, the firmware says it
// throttles in second 8, its zone is at its trip point (80.0 °C) from
// second 6 to 9, and one result is wrong in second 7.  The summary's
// sustained speed (87.5 %) and its share at the top clock (70 %) differ.
inline SoakPlan throttlingSoak()
{
    SoakPlan s;
    for (int sec = -s.idle; sec < s.load + s.cool; ++sec) {
        SoakRowPlan r;
        r.second = sec;
        r.phase = sec < 0 ? 0 : sec < s.load ? 1 : 2;
        const bool load = r.phase == 1;
        r.task = load ? sec % 2 : -1;
        const bool slow = sec == 4 || sec == 5;
        r.mflops = load ? (slow ? 3200.0 : 4000.0) + sec % 2 * 100 : 0;
        r.done = {load ? 2800 : 0, load ? 2790 : 0};
        r.mhz = {load ? (slow ? 1200 : 1500) : 600};
        r.tenths = {load ? 500 + 50 * sec : sec < 0 ? 450 : 700 - 100 * (sec - s.load)};
        r.flags = sec == 8 ? 0x5 : 0;
        r.wrong = sec == 7 ? 1 : 0;
        s.rows.push_back(r);
    }
    using namespace soakformat;
    s.summary = {
        printed(wrongFormat, 1ULL, 55940ULL, 7, 1, 4, "DP", "85.0", "1500"),
        printed(sustainedFormat, 87.5),
        printed(throttleClockFormat, 4, 1200L, 1500L),
        printed(tripFormat, 6, 80.0, 0, 80.0),
        printed(hottestFormat, 95.0, 0, 9),
        printed(clockFormat, 1200L, 1500L, 1500L, 70.0),
        printed(otherWorkFormat, 0.4, 12LL, "0.0"),
    };
    return s;
}

// The same soak, stable and steady at its top clock, far from its trip point.
inline SoakPlan steadySoak()
{
    SoakPlan s = throttlingSoak();
    for (SoakRowPlan& r : s.rows) {
        r.mflops = r.phase == 1 ? 4000.0 + r.second % 2 * 100 : 0;
        r.mhz = {r.phase == 1 ? 1500 : 600};
        r.tenths = {r.phase == 1 ? 450 + 10 * r.second : 450};
        r.flags = 0;
        r.wrong = 0;
    }
    using namespace soakformat;
    s.summary = {
        printed(stableFormat, 56000ULL),
        printed(sustainedFormat, 100.0),
        std::string(throttleNone),
        std::string(tripNone),
        printed(hottestFormat, 54.0, 0, 9),
        printed(clockFormat, 1500L, 1500L, 1500L, 100.0),
        printed(otherWorkFormat, 0.2, 3LL, "0.0"),
    };
    return s;
}

} // namespace fftlog::sample
