// The chart's file: where a chart may go, and how it gets there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fftlog {

// Where a chart named `path` goes: the file that a symbolic link points
// to, so that the link stays; else `path`.
std::string chartTarget(const std::string& path);

// What a file already at the path must be for fftlog to replace it: its
// name in the messages, and whether the start of a file (up to 4 KiB) shows
// one.
struct OwnFile {
    const char* what; // "SVG chart"
    bool (*isOne)(std::string_view start);
};
const OwnFile& svgChart();

// Whether the chart may go to `path`: it must not be one of the logs read
// (the same file by any name), and a file already there must be `own`
// (an empty file holds nothing to lose).  Returns the reason when it may not.
std::string chartRefusal(const std::string& path, const std::vector<std::string>& files,
                         const OwnFile& own = svgChart());

// Writes a chart: into a new file beside `path`, flushed to the disk, then
// renamed into place, so that a full disk or a failure half-way leaves the
// old file (or none) and never a part of a chart.  False with errno set.
bool writeChart(const std::string& path, const std::string& text);

} // namespace fftlog
