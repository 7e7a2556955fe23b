// fftlog's output as one JSON document, for scripts and notebooks.
#pragma once

#include "fftlog/compare.hpp"
#include "fftlog/runset.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace fftlog {

// {"runs": [...], "files": [...], "machines": [...], "warnings": [...]} and,
// with a comparison, "comparison": {...}.  Each run holds its file and line,
// program, dates, machine, all pass times in ms by precision and size, the
// best pass and MFLOPS of each size, the check lines, the verdict and the
// spread of its passes.  Times that are not numbers are written as null.
std::string formatJson(const RunSet& set, const Comparison* comparison = nullptr);

// The same document written as the runs are read: begin, each run, end.
// Only one run's part of the document is in memory at a time.
class JsonWriter {
public:
    using Put = std::function<void(std::string_view)>;
    explicit JsonWriter(Put put) : put_(std::move(put)) {}
    void run(const RunSet& set, const Entry& entry);
    void end(const RunSet& set, const Comparison* comparison);

private:
    Put put_;
    bool first_ = true;
};

} // namespace fftlog
