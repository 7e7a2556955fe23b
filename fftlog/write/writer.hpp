// What fftlog writes: one writer per format behind one interface, so that
// the program picks a format from a table (formats.hpp) and a new format is
// one file, and its maker and one row in the registry (formats.cpp).
// A writer is handed each complete run as it is read, then the end, with
// the comparison when --compare asked for one.
#pragma once

#include "fftlog/compare.hpp"
#include "fftlog/read/reader.hpp"
#include "fftlog/runset.hpp"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace fftlog {

// Where a writer's text goes, piece by piece.
using Put = std::function<void(std::string_view)>;

// A stream of which every write and the final flush are checked: after the
// first failure nothing more is written, and error() keeps its errno.
class CheckedStream {
public:
    explicit CheckedStream(std::FILE* stream) : stream_(stream) {}
    void write(std::string_view text);
    // Flushes; true when every write and the flush succeeded.
    bool flush();
    int error() const { return error_; }

private:
    std::FILE* stream_;
    int error_ = 0;
};

// What a writer is told at its start.
struct WriterOptions {
    bool withFiles = false; // several logs: the run table names each run's file and line
    bool comparing = false; // --compare: the comparison is the output (JSON: beside the runs)
    std::string source;     // the logs' names, for the chart's titles
    bool wide = false;      // --wide: the text table with every column
};

class Writer {
public:
    virtual ~Writer() = default;
    // A complete run, as it is read.
    virtual void run(const RunSet& set, const Entry& entry) = 0;
    // After the last run.  `comparison` is null without --compare, and where
    // the comparison could not be made (a writer then closes what it began).
    virtual void end(const RunSet& set, const Comparison* comparison) = 0;
    // In place of the end when no log held a complete run: a format that is
    // one document (JSON) writes it all the same; the others write nothing.
    virtual void noRun(const RunSet&) {}
};

using MakeWriter = std::unique_ptr<Writer> (*)(Put put, const WriterOptions& options);

// All that a writer writes for the runs of a set read already.  The formats
// are in formats.hpp, their makers declared in formats.cpp.
std::string written(MakeWriter make, const RunSet& set, const Comparison* comparison = nullptr,
                    const WriterOptions& options = {});

// "FILE:LINE: run N: what; left out", or without "; left out" for a note.
std::string formatWarning(const Warning& warning, std::string_view file, bool leftOut = true);

} // namespace fftlog
