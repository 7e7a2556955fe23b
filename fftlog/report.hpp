// What fftlog writes: the table of runs, the CSV rows and the SVG chart.
#pragma once

#include "fftlog/logparse.hpp"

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

// The table, one line per complete run: number, start date, program, CPU,
// the best of three passes at 1K, 64K and 1024K in both precisions, MFLOPS
// at 1024K and the verdict; two heading lines before and a note on a
// flagged verdict after.  Runs are added as they are read; each keeps only
// its line of text until the CPU column's width is known.
class Table {
public:
    void add(const Run& run);
    void write(const Put& put) const;

private:
    std::string rows_; // the rows, each CPU name between two marks, not yet padded
    std::size_t cpuWidth_ = 3;
    bool flagged_ = false;
};

std::string formatTable(const Log& log);

// CSV: the header, then for each run one row per size, precision and pass:
// run,date,program,version,cpu,size_k,precision,pass,ms,mflops
std::string csvHeader();
std::string csvRows(const Run& run);
std::string formatCsv(const Log& log);

// MFLOPS of the best pass against size (1K ... 1024K on a log2 axis), one
// line per run and precision, legend naming run, program and CPU.
// `source` (the log's name) goes into the subtitle.
std::string formatSvg(const Log& log, std::string_view source);

// "FILE:LINE: run N: what; left out"
std::string formatWarning(const Warning& warning, std::string_view file);

} // namespace fftlog
