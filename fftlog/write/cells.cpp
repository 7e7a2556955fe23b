// The notes and lines around the tables that the text table, Markdown and the page share.
#include "fftlog/write/cells.hpp"

#include "fftlog/text/textutil.hpp"
#include "support/logformat.hpp"

#include <algorithm>
#include <cstdint>

namespace fftlog {

namespace {

// "1-3, 7, 9"
std::string idList(const RunSet& set, const std::vector<std::size_t>& side)
{
    std::string s;
    for (std::size_t i = 0; i < side.size();) {
        std::size_t j = i;
        while (j + 1 < side.size() && set.entries[side[j + 1]].id == set.entries[side[j]].id + 1)
            ++j;
        s += (s.empty() ? "" : ", ") + std::to_string(set.entries[side[i]].id);
        if (j > i)
            s += (j == i + 1 ? ", " : "-") + std::to_string(set.entries[side[j]].id);
        i = j + 1;
    }
    return s;
}

// "basebench on m1", "basebench, blockbench on m1, m2"
std::string sideWhat(const RunSet& set, const std::vector<std::size_t>& side)
{
    std::vector<std::string> programs;
    std::vector<std::string> machines;
    for (const std::size_t i : side) {
        const Entry& e = set.entries[i];
        if (std::find(programs.begin(), programs.end(), e.run.program) == programs.end())
            programs.push_back(e.run.program);
        const std::string& m = set.machines[e.machine].label;
        if (std::find(machines.begin(), machines.end(), m) == machines.end())
            machines.push_back(m);
    }
    return joined(programs) + " on " + joined(machines);
}

// "3", or "2 to 3" where the least and the most differ.
std::string range(const std::string& least, const std::string& most)
{
    return least == most ? least : least + " to " + most;
}

// The rows where the samples are too small for the test to reach the level:
// named (or "every size and precision"), with the range of their passes and
// of the smallest p the test can give there.  Empty where there is none.
std::string tooFewNote(const Comparison& c)
{
    std::vector<std::string> where;
    std::size_t fewestA = SIZE_MAX, mostA = 0, fewestB = SIZE_MAX, mostB = 0;
    double lowest = 1, highest = 0;
    for (const CompareRow& r : c.rows) {
        if (r.finding != Finding::tooFew)
            continue;
        where.push_back(sizeLabel(r.row) + " " + logformat::precisionName(r.precision));
        fewestA = std::min(fewestA, r.passesA);
        mostA = std::max(mostA, r.passesA);
        fewestB = std::min(fewestB, r.passesB);
        mostB = std::max(mostB, r.passesB);
        lowest = std::min(lowest, r.test.smallestP);
        highest = std::max(highest, r.test.smallestP);
    }
    if (where.empty())
        return {};
    const auto count = [](std::size_t n) { return std::to_string(n); };
    return "Note: at " +
           (where.size() == c.rows.size() ? "every size and precision" : joined(where)) +
           ", with " + range(count(fewestA), count(mostA)) + (mostA == 1 ? " pass" : " passes") +
           " of A and " + range(count(fewestB), count(mostB)) +
           " of B, the smallest p the test can give is " +
           range(pValueText(lowest), pValueText(highest)) +
           ", above alpha = " + formatted("%g", significanceLevel) +
           ": it cannot tell a difference there; select more runs on each side.";
}

constexpr char conditionsNote[] =
    "slow clock, throttled, hot, busy: the run's report names conditions of the machine that can "
    "have moved its times (the clock below its top, the firmware's throttling, heat, other work "
    "on the processor); its lines in the log say at which sizes";

// "run 3 (slow clock), run 5 (busy)": the runs of a side that carry
// condition lines.
std::string sideConditions(const RunSet& set, const std::vector<std::size_t>& side)
{
    std::string s;
    for (const std::size_t i : side) {
        const std::string flags = conditionsOf(set, {i});
        if (!flags.empty())
            s += (s.empty() ? "" : ", ") + std::string("run ") + std::to_string(set.entries[i].id) +
                 " (" + flags + ")";
    }
    return s;
}

// The runs of both sides, in order, that `flagged` picks.
template <class Flagged> std::vector<std::size_t> sidesWhere(const Comparison& c, Flagged flagged)
{
    std::vector<std::size_t> found;
    for (const auto* side : {&c.a, &c.b})
        for (const std::size_t i : *side)
            if (flagged(i) && std::find(found.begin(), found.end(), i) == found.end())
                found.push_back(i);
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

void RunFlags::add(const Entry& e)
{
    bad = bad || !e.figures.verdict.ok;
    noisy = noisy || e.figures.largestSpread.noisy;
    clockStep = clockStep || e.figures.largestSpread.clockStep;
    conditions = conditions || !e.figures.conditions.empty();
}

std::vector<std::string> runNotes(const RunFlags& flags)
{
    std::vector<std::string> notes;
    if (flags.bad)
        notes.push_back(
            "BAD: a check outside the limits shows a wrong transform (square check away from 1, or "
            "noise far above rounding; at " +
            sizeLabel(logformat::lastRow) +
            " from the check lines, at any size from the program's verdict lines)");
    if (flags.noisy)
        notes.push_back(formatted(
            "noisy: the passes of a run differ by more than %.0f%% at %dK or above (spread = (max "
            "- min) / min); the machine was probably busy, so its times are doubtful",
            100 * noisySpread, noisyFromK));
    if (flags.clockStep)
        notes.push_back("clock step: a pass timed below zero; the clock was set during the run (by "
                        "NTP or by hand), so its times are doubtful");
    if (flags.conditions)
        notes.push_back(conditionsNote);
    return notes;
}

std::vector<std::string> runProblems(const Entry& e)
{
    std::vector<std::string> lines;
    if (!e.figures.verdict.ok)
        lines.push_back("run " + std::to_string(e.id) +
                        ": BAD: " + joined(e.figures.verdict.problems));
    if (!e.figures.conditions.empty())
        lines.push_back("run " + std::to_string(e.id) + ": " + joined(e.figures.conditions));
    return lines;
}

std::vector<std::string> machineLines(const RunSet& set)
{
    std::vector<std::string> lines;
    for (const Machine& m : set.machines)
        lines.push_back(m.label + ": " + m.cpu + " | " + m.kernel);
    return lines;
}

std::string sideLine(const RunSet& set, const char* name, const std::string& selector,
                     const std::vector<std::size_t>& side)
{
    return std::string(name) + ": " + printable(selector) + ": " +
           counted(side.size(), "run", "runs") + " (" + idList(set, side) + "), " +
           sideWhat(set, side);
}

std::vector<std::string> methodLines()
{
    return {"Median time of each side over all passes of its runs; B/A below 1: B is faster.",
            "Mann-Whitney U test over the passes, two-sided, alpha = " +
                formatted("%g", significanceLevel) + "."};
}

std::string geomeanLine(const Comparison& c)
{
    std::string out = "Geometric mean of B/A over the sizes:";
    for (int p = 0; p < logformat::precisions; ++p) {
        const double g = c.geomean[static_cast<std::size_t>(p)];
        out += std::string(p == 0 ? " " : "; ") + logformat::precisionName(p) + " ";
        if (g > 0)
            out += formatted("%.3f", g) + (g < 1 ? formatted(" (B %.2f times faster)", 1 / g)
                                                 : formatted(" (B %.2f times slower)", g));
        else
            out += "-";
    }
    return out;
}

std::vector<std::string> comparisonNotes(const RunSet& set, const Comparison& c)
{
    std::vector<std::string> notes;
    if (const std::string few = tooFewNote(c); !few.empty())
        notes.push_back(few);
    std::vector<std::size_t> both;
    for (const std::size_t i : c.a)
        if (std::find(c.b.begin(), c.b.end(), i) != c.b.end())
            both.push_back(i);
    if (!both.empty())
        notes.push_back(std::string(both.size() == 1 ? "Note: run " : "Note: runs ") +
                        idList(set, both) + " on both sides.");
    const auto spread = [&](std::size_t i) { return set.entries[i].figures.largestSpread; };
    const std::vector<std::size_t> noisy =
        sidesWhere(c, [&](std::size_t i) { return spread(i).noisy; });
    if (!noisy.empty())
        notes.push_back(std::string(noisy.size() == 1 ? "Note: noisy run " : "Note: noisy runs ") +
                        idList(set, noisy) +
                        formatted(" (passes more than %.0f%% apart at %dK or above): the machine "
                                  "was probably busy.",
                                  noisySpread * 100, noisyFromK));
    const std::vector<std::size_t> stepped =
        sidesWhere(c, [&](std::size_t i) { return spread(i).clockStep; });
    if (!stepped.empty())
        notes.push_back("Note: clock step in " +
                        std::string(stepped.size() == 1 ? "run " : "runs ") + idList(set, stepped) +
                        " (a pass timed below zero): the clock was set during the run; its "
                        "passes below zero do not count.");
    const std::string conditionsA = sideConditions(set, c.a);
    const std::string conditionsB = sideConditions(set, c.b);
    if (!conditionsA.empty() || !conditionsB.empty())
        notes.push_back("Note: conditions named in the reports of A: " +
                        (conditionsA.empty() ? std::string("none") : conditionsA) +
                        "; of B: " + (conditionsB.empty() ? std::string("none") : conditionsB) +
                        ". The machine can have moved those runs' times, so a difference may be "
                        "its doing.");
    return notes;
}

} // namespace fftlog
