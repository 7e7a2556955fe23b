#include "fftlog/runset.hpp"

#include "fftlog/text/textutil.hpp"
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

// The folder that holds a log: what its path resolves to, and the names
// of its path as given, from the root ({"home", "me", "logs", "pi2-a"} for
// logs/pi2-a/FFT-tests.txt read in /home/me; none for the root).
struct Folder {
    std::string resolved;
    std::vector<std::string> names;
};

Folder folderOf(const std::string& file)
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(file, error);
    if (error)
        path = file;
    const std::filesystem::path folder = path.lexically_normal().parent_path();
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(folder, error);
    Folder f{(error ? folder : resolved).string(), {}};
    for (const std::filesystem::path& name : folder.relative_path())
        if (!name.empty())
            f.names.push_back(name.string());
    return f;
}

// The last `count` names of the folder's path, "a/pi"; the whole path from
// the root where it has no more.
std::string lastNames(const Folder& f, std::size_t count)
{
    if (count > f.names.size()) {
        std::string whole = "/";
        return whole.append(joined(f.names, "/"));
    }
    return joined(
        std::vector<std::string>(f.names.end() - static_cast<std::ptrdiff_t>(count), f.names.end()),
        "/");
}

// Each folder's label: the fewest last names of its path that no other
// folder's path ends in.
std::vector<std::string> folderLabels(const std::vector<Folder>& folders)
{
    std::vector<std::string> labels(folders.size());
    std::vector<bool> done(folders.size(), false);
    std::size_t longest = 0;
    for (const Folder& f : folders)
        longest = std::max(longest, f.names.size());
    for (std::size_t count = 1; count <= longest + 1; ++count) {
        std::map<std::string, std::size_t> ends;
        for (const Folder& f : folders)
            ++ends[lastNames(f, count)];
        for (std::size_t i = 0; i < folders.size(); ++i)
            if (!done[i] && (ends[lastNames(folders[i], count)] == 1 || count == longest + 1)) {
                labels[i] = printable(lastNames(folders[i], count));
                done[i] = true;
            }
    }
    return distinct(labels);
}

// The label of the folder of `file`; a folder not named by nameByFolder is
// added, labelled by its name alone.
const std::string& folderLabel(RunSet& set, const std::string& file)
{
    const auto known = set.folderOfFile.find(file);
    if (known != set.folderOfFile.end())
        return set.folders[known->second].label;
    const Folder f = folderOf(file);
    auto same = std::find_if(set.folders.begin(), set.folders.end(),
                             [&](const FolderName& n) { return n.resolved == f.resolved; });
    if (same == set.folders.end()) {
        std::vector<std::string> labels;
        for (const FolderName& n : set.folders)
            labels.push_back(n.label);
        labels.push_back(printable(lastNames(f, 1)));
        set.folders.push_back({f.resolved, distinct(labels).back()});
        same = set.folders.end() - 1;
    }
    set.folderOfFile[file] = static_cast<std::size_t>(same - set.folders.begin());
    return same->label;
}

} // namespace

void nameByFolder(RunSet& set, const std::vector<std::string>& files)
{
    set.machineByFolder = true;
    std::vector<Folder> folders;
    std::map<std::string, std::size_t> index; // of each folder by what it resolves to
    std::vector<std::size_t> of;
    for (const std::string& file : files) {
        Folder f = folderOf(file);
        const auto [at, added] = index.emplace(f.resolved, folders.size());
        if (added)
            folders.push_back(std::move(f));
        of.push_back(at->second);
    }
    const std::vector<std::string> labels = folderLabels(folders);
    for (std::size_t i = 0; i < folders.size(); ++i)
        set.folders.push_back({folders[i].resolved, labels[i]});
    for (std::size_t k = 0; k < files.size(); ++k)
        set.folderOfFile[files[k]] = of[k];
}

std::size_t addFile(RunSet& set, const std::string& file)
{
    set.files.push_back(file);
    return set.files.size() - 1;
}

namespace {

// A new machine: of the board that `sameBoard` finds among the machines, or
// of a new board; labelled by the board and the kind, apart from every
// other machine's label.
template <class SameBoard>
std::size_t addMachine(RunSet& set, const Run& run, const std::string& folder,
                       const std::string& kind, SameBoard sameBoard)
{
    std::string board = folder;
    if (!set.machineByFolder) {
        const auto known = std::find_if(set.machines.begin(), set.machines.end(), sameBoard);
        board = known != set.machines.end() ? known->board
                                            : std::string("m").append(std::to_string(++set.boards));
    }
    std::vector<std::string> labels;
    for (const Machine& m : set.machines)
        labels.push_back(m.label);
    labels.push_back(kind.empty() ? board : board + " [" + kind + "]");
    set.machines.push_back({distinct(labels).back(), run.cpu, run.kernel, board, kind});
    return set.machines.size() - 1;
}

} // namespace

Entry place(RunSet& set, Run&& run)
{
    Entry e;
    e.id = set.runsFound + run.number;
    e.file = set.files.empty() ? 0 : set.files.size() - 1;
    e.figures = figuresOf(run);
    const std::string folder = set.machineByFolder ? folderLabel(set, set.files[e.file]) : "";
    const auto sameBoard = [&](const Machine& x) {
        return set.machineByFolder ? x.board == folder : x.cpu == run.cpu && x.kernel == run.kernel;
    };
    const std::string& kind = e.figures.coreKind;
    const auto m = std::find_if(set.machines.begin(), set.machines.end(),
                                [&](const Machine& x) { return sameBoard(x) && x.kind == kind; });
    e.machine = m != set.machines.end() ? static_cast<std::size_t>(m - set.machines.begin())
                                        : addMachine(set, run, folder, kind, sameBoard);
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
