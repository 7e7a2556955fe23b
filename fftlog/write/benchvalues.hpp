// What continuous-benchmarking tools track: one value per machine, program,
// precision and size, the median pass in ms over every run of that program
// on that machine, with the best and the worst pass beside it.  The
// writers of Bencher's format and of github-action-benchmark's share it.
#pragma once

#include "fftlog/runset.hpp"
#include "fftlog/write/writer.hpp"

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fftlog {

struct BenchValue {
    // "AMD EPYC 9454P 48-Core Processor/basebench/SP/1024K": the machine
    // by its CPU name (with the kernel release, or the kernel line, where
    // two machines of the set share it), or with --machine-by-folder by its
    // folder, so that the name stays from run to run, whatever else the
    // logs hold.
    std::string name;
    // ms, over the passes that count (a time of zero or below does not): as a figure of the
    // passes' three decimals, at most four (0.0045, not 0.0045000000000000005)
    double median = 0;
    double best = 0;
    double worst = 0;
    std::size_t passes = 0;
    std::size_t runs = 0;
};

// The passes of the runs handed to it, as they are read.
class BenchValues {
public:
    void add(const RunSet& set, const Entry& entry);
    // In the order of the machines, the programs as they came, SP then DP,
    // the sizes from the smallest; none where no pass counts.
    std::vector<BenchValue> values(const RunSet& set) const;

private:
    struct Passes {
        std::size_t runs = 0;
        std::array<std::array<std::vector<double>, logformat::precisions>, logformat::sizeCount> ms;
    };
    std::vector<std::pair<std::size_t, std::string>> order_; // machine, program
    std::map<std::pair<std::size_t, std::string>, Passes> passes_;
};

// The pieces of the two documents, laid out as nlohmann-json's dump(2) lays
// them out, each number as the shortest text that reads back as it
// (shortest(), where nlohmann-json writes 1.0 and may write more digits).
// A JSON string:
std::string jsonText(const std::string& text);
// "KEY": VALUE, the value written already:
std::string jsonMember(const std::string& key, const std::string& value);
// An object ("{}") or an array ("[]") of the members or values written
// already, nested `depth` deep:
std::string jsonBlock(const char* brackets, const std::vector<std::string>& items,
                      std::size_t depth);

// A writer that gathers the values as the runs are read and hands them to
// `format` at the end; each of the two formats is its `format`.
using FormatValues = std::string (*)(const std::vector<BenchValue>& values);
std::unique_ptr<Writer> benchValuesWriter(Put put, FormatValues format);

} // namespace fftlog
