// The formats fftlog writes on standard output, in one table: the command
// line, the fuzz target and the one-shot form below all go through it.  A
// new format is its writer's file and one row in formats.cpp.
#pragma once

#include "fftlog/write/writer.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace fftlog {

struct Format {
    std::string name; // "table", "csv", ...
    std::string flag; // the option that picks it, "--csv"; none for the default
    std::string help; // what --help says of the option
    MakeWriter make;
};

// Every format; the first, the text table, is the default.
const std::vector<Format>& formats();
// The format of that name; the default where none has it.
const Format& format(std::string_view name);

// All that a format writes for the runs of a set read already (and the
// comparison, when there is one), with the options the command line would
// give: file:line with several logs, the comparison as the output.
std::string written(std::string_view format, const RunSet& set,
                    const Comparison* comparison = nullptr);

} // namespace fftlog
