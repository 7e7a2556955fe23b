// The lines beside the tables and notes.
#include "fftlog/write/texts.hpp"

#include "fftlog/stats.hpp"
#include "fftlog/text/textutil.hpp"

#include <algorithm>

namespace fftlog {

namespace {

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

} // namespace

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

} // namespace fftlog
