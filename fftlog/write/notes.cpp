// The notes under the run table and the comparison, one row each.
#include "fftlog/write/notes.hpp"

#include "fftlog/text/textutil.hpp"
#include "fftlog/write/texts.hpp"
#include "support/logformat.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace fftlog {

namespace {

std::string badNote()
{
    return "BAD: a check outside the limits shows a wrong transform (square check away from 1, or "
           "noise far above rounding; at " +
           sizeLabel(logformat::lastRow) +
           " from the check lines, at any size from the program's verdict lines)";
}

std::string noisyNote()
{
    return formatted(
        "noisy: the passes of a run differ by more than %.0f%% at %dK or above (spread = (max "
        "- min) / min); the machine was probably busy, so its times are doubtful",
        100 * noisySpread, noisyFromK);
}

std::string clockStepNote()
{
    return "clock step: a pass timed below zero; the clock was set during the run (by NTP or by "
           "hand), so its times are doubtful";
}

// "slow clock, throttled, ...: the run's report names conditions of the
// machine that can have moved its times (the clock below its top, ...)":
// the flags and what they name, from the kinds' table.
std::string conditionsNote()
{
    std::string flags, names;
    for (const logformat::ConditionKind& kind : logformat::conditionKinds) {
        flags += (flags.empty() ? "" : ", ") + std::string(kind.flag);
        names += (names.empty() ? "" : ", ") + std::string(kind.description);
    }
    return flags +
           ": the run's report names conditions of the machine that can have moved its "
           "times (" +
           names + "); its lines in the log say at which sizes";
}

std::string coreKindNote()
{
    return std::string("[kind]: a board of more than one kind of core is a machine per kind, named "
                       "by the board, then the kind of core that ran its runs ([") +
           mixedKind +
           "]: runs that moved between kinds during the sweep, pooled with neither kind); select "
           "a kind with --compare kind:NAME";
}

// "3", or "2 to 3" where the least and the most differ.
std::string range(const std::string& least, const std::string& most)
{
    return least == most ? least : least + " to " + most;
}

// The rows where the samples are too small for the test to reach the level:
// named (or "every size and precision"), with the range of their passes and
// of the smallest p the test can give there.
std::string tooFewNote(const RunSet&, const Comparison& c)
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

std::string bothSidesNote(const RunSet& set, const Comparison& c)
{
    std::vector<std::size_t> both;
    for (const std::size_t i : c.a)
        if (std::find(c.b.begin(), c.b.end(), i) != c.b.end())
            both.push_back(i);
    if (both.empty())
        return {};
    return std::string(both.size() == 1 ? "Note: run " : "Note: runs ") + idList(set, both) +
           " on both sides.";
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

std::string noisyRunsNote(const RunSet& set, const Comparison& c)
{
    const std::vector<std::size_t> noisy =
        sidesWhere(c, [&](std::size_t i) { return set.entries[i].figures.largestSpread.noisy; });
    if (noisy.empty())
        return {};
    return std::string(noisy.size() == 1 ? "Note: noisy run " : "Note: noisy runs ") +
           idList(set, noisy) +
           formatted(" (passes more than %.0f%% apart at %dK or above): the machine was probably "
                     "busy.",
                     noisySpread * 100, noisyFromK);
}

std::string clockStepRunsNote(const RunSet& set, const Comparison& c)
{
    const std::vector<std::size_t> stepped = sidesWhere(
        c, [&](std::size_t i) { return set.entries[i].figures.largestSpread.clockStep; });
    if (stepped.empty())
        return {};
    return "Note: clock step in " + std::string(stepped.size() == 1 ? "run " : "runs ") +
           idList(set, stepped) +
           " (a pass timed below zero): the clock was set during the run; its passes below zero "
           "do not count.";
}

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

std::string sideConditionsNote(const RunSet& set, const Comparison& c)
{
    const std::string a = sideConditions(set, c.a);
    const std::string b = sideConditions(set, c.b);
    if (a.empty() && b.empty())
        return {};
    return "Note: conditions named in the reports of A: " + (a.empty() ? std::string("none") : a) +
           "; of B: " + (b.empty() ? std::string("none") : b) +
           ". The machine can have moved those runs' times, so a difference may be its doing.";
}

// The machines of a side that are of one board on more than one kind of
// core (or of a board of several kinds and of none), by their labels.
std::vector<std::string> mixedBoards(const RunSet& set, const std::vector<std::size_t>& side)
{
    std::vector<std::size_t> machines;
    for (const std::size_t i : side)
        if (std::find(machines.begin(), machines.end(), set.entries[i].machine) == machines.end())
            machines.push_back(set.entries[i].machine);
    std::sort(machines.begin(), machines.end());
    std::vector<std::string> labels;
    for (const std::size_t m : machines)
        for (const std::size_t other : machines)
            if (other != m && set.machines[other].board == set.machines[m].board) {
                labels.push_back(set.machines[m].label);
                break;
            }
    return labels;
}

std::string kindsPooledNote(const RunSet& set, const Comparison& c)
{
    std::string s;
    for (const auto& [name, side] : {std::pair{"A", &c.a}, std::pair{"B", &c.b}})
        if (const std::vector<std::string> labels = mixedBoards(set, *side); !labels.empty())
            s += std::string(s.empty() ? "Note: " : " ") + name +
                 " pools the runs of one board on different kinds of core (" + joined(labels) +
                 "), whose times may differ by the kind: narrow it with kind:NAME.";
    return s;
}

} // namespace

const std::vector<RunNote>& runNoteRows()
{
    static const std::vector<RunNote> rows = {
        {[](const Entry& e) { return !e.figures.verdict.ok; }, badNote},
        {[](const Entry& e) { return e.figures.largestSpread.noisy; }, noisyNote},
        {[](const Entry& e) { return e.figures.largestSpread.clockStep; }, clockStepNote},
        {[](const Entry& e) { return !e.figures.conditions.empty(); }, conditionsNote},
        {[](const Entry& e) { return !e.figures.coreKind.empty(); }, coreKindNote},
    };
    return rows;
}

void RunNotes::add(const Entry& e)
{
    for (std::size_t k = 0; k < raised_.size(); ++k)
        raised_[k] = raised_[k] || runNoteRows()[k].raised(e);
}

std::vector<std::string> RunNotes::texts() const
{
    std::vector<std::string> notes;
    for (std::size_t k = 0; k < raised_.size(); ++k)
        if (raised_[k])
            notes.push_back(runNoteRows()[k].text());
    return notes;
}

const std::vector<CompareNote>& compareNoteRows()
{
    static const std::vector<CompareNote> rows = {
        tooFewNote,        bothSidesNote,      noisyRunsNote,
        clockStepRunsNote, sideConditionsNote, kindsPooledNote,
    };
    return rows;
}

std::vector<std::string> comparisonNotes(const RunSet& set, const Comparison& c)
{
    std::vector<std::string> notes;
    for (const CompareNote note : compareNoteRows())
        if (std::string text = note(set, c); !text.empty())
            notes.push_back(std::move(text));
    return notes;
}

} // namespace fftlog
