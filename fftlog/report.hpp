// What fftlog writes: the table of runs and the CSV rows.  The charts are in
// chart.hpp, the comparison in compare.hpp, JSON in json.hpp.
#pragma once

#include "fftlog/logparse.hpp"
#include "fftlog/runset.hpp"
#include "fftlog/texttable.hpp"

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace fftlog {

// Where an output's text goes, piece by piece.
using Put = std::function<void(std::string_view)>;

// A stream of which every write and the final flush are checked: after the
// first failure nothing more is written, and error() keeps its errno.
class Output {
public:
    explicit Output(std::FILE* stream) : stream_(stream) {}
    void write(std::string_view text);
    // Flushes; true when every write and the flush succeeded.
    bool flush();
    bool failed() const { return error_ != 0; }
    int error() const { return error_; }

private:
    std::FILE* stream_;
    int error_ = 0;
};

// The table, one line per complete run: number, start date, program,
// machine, CPU (and file and line when several files are read), the best of
// three passes at 1K, 64K and 1024K in both precisions, MFLOPS at 1024K, the
// largest spread of the passes at 64K and above, and the verdict; two
// heading lines before; after, notes on flagged verdicts and noisy runs and
// the list of machines.  Runs are added as they are read; each keeps only
// its line of text until the columns' widths are known.
class Table {
public:
    explicit Table(bool withFiles);
    void add(const RunSet& set, const Entry& entry);
    void write(const RunSet& set, const Put& put) const;

private:
    TextTable table_;
    bool withFiles_;
    bool flagged_ = false;
    bool noisy_ = false;
    bool clockStep_ = false;
};

std::string formatTable(const RunSet& set);

// CSV: the header, then for each run one row per size, precision and pass:
// run,date,program,version,cpu,size_k,precision,pass,ms,mflops,file,machine,kernel
std::string csvHeader();
std::string csvRows(const RunSet& set, const Entry& entry);
std::string formatCsv(const RunSet& set);

// "FILE:LINE: run N: what; left out", or without "; left out" for a note.
std::string formatWarning(const Warning& warning, std::string_view file, bool leftOut = true);

} // namespace fftlog
