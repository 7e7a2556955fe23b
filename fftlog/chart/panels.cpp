// The panels of the MFLOPS chart, their lines and points.
#include "fftlog/chart/panels.hpp"

#include "fftlog/chart/charts.hpp"
#include "fftlog/stats.hpp"

#include <algorithm>

namespace fftlog::mflopschart {

namespace {

void addToPanel(Panel& panel, const RunSet& set, const Rates& rates, std::size_t i)
{
    const Entry& e = set.entries[i];
    auto line = std::find_if(panel.lines.begin(), panel.lines.end(),
                             [&](const Line& l) { return l.program == e.run.program; });
    if (line == panel.lines.end())
        line = panel.lines.insert(line, Line{e.run.program, {}, {}});
    line->members.push_back(i);
    if (!e.figures.verdict.ok)
        line->bad.push_back(e.id);
    panel.machine = e.machine;
    ++panel.runs;
    for (std::size_t r = 0; r < logformat::sizeCount; ++r)
        for (std::size_t p = 0; p < logformat::precisions; ++p)
            if (!rates.outlier[i][r][p])
                panel.top = std::max(panel.top, rates.rate[i][r][p]);
}

} // namespace

std::vector<std::string> programsOf(const RunSet& set)
{
    std::vector<std::string> programs = {"basebench", "blockbench"};
    for (const Entry& e : set.entries)
        if (std::find(programs.begin(), programs.end(), e.run.program) == programs.end())
            programs.push_back(e.run.program);
    return programs;
}

Panels panelsOf(const RunSet& set, const Rates& rates, const std::vector<std::string>& programs)
{
    std::vector<Panel> all(set.machines.size());
    for (std::size_t i = 0; i < set.entries.size(); ++i)
        addToPanel(all[set.entries[i].machine], set, rates, i);
    const auto rank = [&](const Line& line) {
        return std::find(programs.begin(), programs.end(), line.program) - programs.begin();
    };
    for (Panel& panel : all)
        std::stable_sort(panel.lines.begin(), panel.lines.end(),
                         [&](const Line& a, const Line& b) { return rank(a) < rank(b); });
    all.erase(std::remove_if(all.begin(), all.end(), [](const Panel& p) { return p.runs == 0; }),
              all.end());
    std::stable_sort(all.begin(), all.end(),
                     [](const Panel& a, const Panel& b) { return a.runs > b.runs; });
    Panels panels;
    for (std::size_t k = 0; k < all.size(); ++k) {
        if (k < chartPanelLimit) {
            panels.shown.push_back(all[k]);
            continue;
        }
        ++panels.hiddenMachines;
        panels.hiddenRuns += all[k].runs;
    }
    std::sort(panels.shown.begin(), panels.shown.end(),
              [](const Panel& a, const Panel& b) { return a.machine < b.machine; });
    return panels;
}

std::vector<Point> pointsOf(const Rates& rates, const Line& line, int p)
{
    std::vector<Point> points;
    for (int r = 0; r < logformat::sizeCount; ++r) {
        std::vector<double> v;
        for (const std::size_t i : line.members) {
            const auto ur = static_cast<std::size_t>(r);
            const auto up = static_cast<std::size_t>(p);
            if (rates.rate[i][ur][up] > 0 && !rates.outlier[i][ur][up])
                v.push_back(rates.rate[i][ur][up]);
        }
        if (!v.empty())
            points.push_back({r, median(v), *std::min_element(v.begin(), v.end()),
                              *std::max_element(v.begin(), v.end())});
    }
    return points;
}

} // namespace fftlog::mflopschart
