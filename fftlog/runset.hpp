// The runs of one or more results logs, with the machine each ran on.
#pragma once

#include "fftlog/figures.hpp"
#include "fftlog/read/reader.hpp"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace fftlog {

// A machine: a board, by the CPU name and the kernel line of the runs made on it (by folder: the
// folder, with the CPU and kernel of its first run), and on a board of more than one kind of core
// the kind that ran them (Figures::coreKind): the runs on each kind, and those that moved between
// kinds, are a machine each.
struct Machine {
    // The board's label, then its kind in brackets where it has one ("m1 [Cortex-A15]",
    // "pi2-a [mixed]"), printable and like no other machine's (distinct()).
    std::string label;
    std::string cpu;    // Run::cpu
    std::string kernel; // Run::kernel
    // "m1", "m2", ... one per pair of CPU name and kernel line in the order of first appearance;
    // by folder the folder's name (FolderName).  The machines of one board share it.
    std::string board;
    std::string kind; // Figures::coreKind: empty on a machine of one kind
};

struct Entry {
    Run run;                 // as read
    Figures figures;         // worked out once, from run
    int id = 0;              // the run's number in fftlog's output, counted on across files
    std::size_t file = 0;    // index into RunSet::files
    std::size_t machine = 0; // index into RunSet::machines
};

struct FileWarning {
    std::size_t file = 0;
    Warning warning;
};

// A folder that names a machine (--machine-by-folder): what its path
// resolves to, so that one folder by two names is one machine, and its label.
struct FolderName {
    std::string resolved;
    std::string label;
};

// The warnings a set keeps, so that a log of damaged runs costs no more
// memory than its table; those beyond are counted.
inline constexpr std::size_t warningsKept = 1000;

struct RunSet {
    std::vector<std::string> files; // as named, in the order read
    std::vector<Entry> entries;     // complete runs kept, file by file in file order
    std::vector<Machine> machines;
    std::size_t boards = 0;            // the boards named "m1", "m2", ... so far
    std::vector<FileWarning> warnings; // the first warningsKept
    std::size_t warningsLeftOut = 0;   // and how many more there were
    int runsFound = 0;                 // complete and incomplete, over the files finished
    // A machine is the folder its runs' log is in (fleet-logs/pi2-a/FFT-tests.txt: pi2-a), named
    // so, instead of a pair of CPU name and kernel line: identical boards stay apart
    // (--machine-by-folder).  Set before the first file is added, with nameByFolder.
    bool machineByFolder = false;
    std::vector<FolderName> folders;                 // by folder: each folder met
    std::map<std::string, std::size_t> folderOfFile; // and the folder of each log, as named
};

// Names each run's machine by the folder its log is in, for the logs
// `files` that are to be read: each folder one machine, labelled by its
// name, or where that is the name of another folder too, by as many of the
// last names of its path as tell them apart (a/pi and b/pi).  Labels are
// made printable and distinct().  A log not among `files` is given a folder
// when it is added, labelled by its name alone.  Before the first file is
// added.
void nameByFolder(RunSet& set, const std::vector<std::string>& files);

// Keeps a warning, or counts it when warningsKept are kept already.
void addWarning(RunSet& set, FileWarning&& warning);

// Starts the next file.
std::size_t addFile(RunSet& set, const std::string& file);

// A run of the file begun last, with its number and machine (its board and
// kind of core); the machine is added to the set when it is new, and its
// figures are worked out.  The run's number counts on
// from the runs of the files before, so that with one file it is its place in the file.  The entry
// is not kept: push it onto set.entries where needed.
Entry place(RunSet& set, Run&& run);

// Ends the file begun last, with the number of runs found in it.
void endFile(RunSet& set, int runsFound);

// Adds every run and warning of `log`, read from `file`.
void addLog(RunSet& set, const Log& log, const std::string& file);

// The condition flags of any of these entries (Figures::conditions), each
// once, in their order, joined by ", "; empty when none carries any.
std::string conditionsOf(const RunSet& set, const std::vector<std::size_t>& entries);

// The runs of one log.
RunSet runSetOf(const Log& log, const std::string& file = "FFT-tests.txt");

} // namespace fftlog
