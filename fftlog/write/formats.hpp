// The formats fftlog writes on standard output, in one table: the command
// line, the fuzz target and the one-shot form below all go through it.  A
// new format is its writer's file, and its maker and one row in
// formats.cpp.
#pragma once

#include "fftlog/write/chartfile.hpp"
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

// The formats written to a file named after their flag, beside the one on
// standard output; each goes through chartfile.hpp, so that it never
// replaces a log read or a file that is not its own kind.
struct FileFormat {
    std::string flag; // "--svg"
    std::string what; // "chart", in the messages
    std::string help;
    MakeWriter make;
    const OwnFile& (*own)();
    // It shows every run read, also with --compare (the chart then shows
    // only the comparison).
    bool everyRun;
};
const std::vector<FileFormat>& fileFormats();

// All that a format writes for the runs of a set read already (and the
// comparison, when there is one), with the options the command line would
// give: file:line with several logs, the comparison as the output, and
// `wide` as --wide.
std::string written(std::string_view format, const RunSet& set,
                    const Comparison* comparison = nullptr, bool wide = false);

} // namespace fftlog
