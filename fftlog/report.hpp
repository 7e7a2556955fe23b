// What fftlog writes: the table of runs, the CSV rows and the SVG chart.
#pragma once

#include "fftlog/logparse.hpp"

#include <string>
#include <string_view>

namespace fftlog {

// One line per complete run: number, start date, program, CPU, the best of
// three passes at 1K, 64K and 1024K in both precisions, MFLOPS at 1024K and
// the verdict on the check lines; two heading lines before and a note on a
// flagged verdict after.
std::string formatTable(const Log& log);

// Header, then one row per run, size, precision and pass:
// run,date,program,version,cpu,size_k,precision,pass,ms,mflops
std::string formatCsv(const Log& log);

// MFLOPS of the best pass against size (1K ... 1024K on a log2 axis), one
// line per run and precision, legend naming run, program and CPU.
// `source` (the log's name) goes into the subtitle.
std::string formatSvg(const Log& log, std::string_view source);

// "FILE:LINE: run N: what; left out"
std::string formatWarning(const Warning& warning, std::string_view file);

} // namespace fftlog
