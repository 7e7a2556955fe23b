// The notes under fftlog's tables, each written once, for the text table,
// Markdown and the page alike: those of the run table, each raised by what
// a run shows, and those of the comparison.  A new note is one row in
// notes.cpp.
#pragma once

#include "fftlog/compare.hpp"
#include "fftlog/runset.hpp"

#include <string>
#include <vector>

namespace fftlog {

// A note of the run table: whether a run raises it, and what it says.
struct RunNote {
    bool (*raised)(const Entry& entry);
    std::string (*text)();
};
const std::vector<RunNote>& runNoteRows();

// The notes that the runs added raise, each once, in the order of their
// rows.
class RunNotes {
public:
    void add(const Entry& entry);
    std::vector<std::string> texts() const;

private:
    std::vector<bool> raised_ = std::vector<bool>(runNoteRows().size());
};

// The comparison's notes, in order: each row says its note, or nothing
// ("") where the comparison gives it no cause.
using CompareNote = std::string (*)(const RunSet& set, const Comparison& c);
const std::vector<CompareNote>& compareNoteRows();
std::vector<std::string> comparisonNotes(const RunSet& set, const Comparison& c);

} // namespace fftlog
