#include "fftlog/runset.hpp"

#include "support/logformat.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fftlog {

std::string conditionsOf(const RunSet& set, const std::vector<std::size_t>& entries)
{
    std::string out;
    for (int k = 0; k < logformat::conditionKindCount; ++k)
        for (const std::size_t i : entries) {
            const std::vector<int>& kinds = set.entries[i].figures.conditionKinds;
            if (std::find(kinds.begin(), kinds.end(), k) != kinds.end()) {
                out += (out.empty() ? "" : ", ") + std::string(logformat::conditionKinds[k].flag);
                break;
            }
        }
    return out;
}

namespace {

// The name of the folder that holds `file`: "pi2-a" for fleet-logs/pi2-a/FFT-tests.txt, this
// folder's name for FFT-tests.txt.
std::string folderName(const std::string& file)
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(file, error);
    if (error)
        path = file;
    const std::string name = path.lexically_normal().parent_path().filename().string();
    return name.empty() ? "/" : name;
}

} // namespace

std::size_t addFile(RunSet& set, const std::string& file)
{
    set.files.push_back(file);
    return set.files.size() - 1;
}

Entry place(RunSet& set, Run&& run)
{
    Entry e;
    e.id = set.runsFound + run.number;
    e.file = set.files.empty() ? 0 : set.files.size() - 1;
    const std::string folder = set.machineByFolder ? folderName(set.files[e.file]) : "";
    auto m = std::find_if(set.machines.begin(), set.machines.end(), [&](const Machine& x) {
        return set.machineByFolder ? x.label == folder : x.cpu == run.cpu && x.kernel == run.kernel;
    });
    if (m == set.machines.end()) {
        std::string label = folder;
        if (!set.machineByFolder)
            label = std::string("m").append(std::to_string(set.machines.size() + 1));
        set.machines.push_back({label, run.cpu, run.kernel});
        m = set.machines.end() - 1;
    }
    e.machine = static_cast<std::size_t>(m - set.machines.begin());
    e.figures = figuresOf(run);
    e.run = std::move(run);
    return e;
}

void endFile(RunSet& set, int runsFound) { set.runsFound += runsFound; }

void addWarning(RunSet& set, FileWarning&& warning)
{
    if (set.warnings.size() < warningsKept)
        set.warnings.push_back(std::move(warning));
    else
        ++set.warningsLeftOut;
}

void addLog(RunSet& set, const Log& log, const std::string& file)
{
    const std::size_t f = addFile(set, file);
    for (const Run& run : log.runs) {
        Run copy = run;
        set.entries.push_back(place(set, std::move(copy)));
    }
    for (const Warning& w : log.warnings)
        addWarning(set, {f, w});
    endFile(set, log.runsFound);
}

RunSet runSetOf(const Log& log, const std::string& file)
{
    RunSet set;
    addLog(set, log, file);
    return set;
}

} // namespace fftlog
