// The chart's file: where a chart may go, and how it gets there.
#pragma once

#include <string>
#include <vector>

namespace fftlog {

// Where a chart named `path` goes: the file that a symbolic link points
// to, so that the link stays; else `path`.
std::string chartTarget(const std::string& path);

// Whether the chart may go to `path`: it must not be one of the logs read
// (the same file by any name), and a file already there must be a chart
// (an empty file holds nothing to lose).  Returns the reason when it may not.
std::string chartRefusal(const std::string& path, const std::vector<std::string>& files);

// Writes a chart: into a new file beside `path`, flushed to the disk, then
// renamed into place, so that a full disk or a failure half-way leaves the
// old file (or none) and never a part of a chart.  False with errno set.
bool writeChart(const std::string& path, const std::string& text);

} // namespace fftlog
