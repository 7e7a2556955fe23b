// The chart's file: where a chart may go, and how it gets there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fftlog {

// What a file already at the path must be for fftlog to replace it: its
// name in the messages, and whether the start of a file (up to 4 KiB) shows
// one.
struct OwnFile {
    const char* what; // "SVG chart"
    bool (*isOne)(std::string_view start);
};

// Where a chart named `path` goes: through symbolic links to the file that
// they name, made when it is missing, so that the links stay; else `path`.
std::string chartTarget(const std::string& path);

// Whether the chart named `path` may go where it points: not through a
// symbolic link that the protected_symlinks rule forbids following (one in
// a sticky world-writable folder, owned neither by this user nor by the
// folder's owner); not to standard output or standard error, nor to one of the logs read (the
// same file by any name); and a file already there must be a regular file
// whose root element is <svg (an empty file holds nothing to lose), whose
// owner the new chart can keep.  Returns the reason when it may not.  The
// page of --html goes the same way, with its own kind of file for `own`.
const OwnFile& svgChart(); // rootIsSvg
std::string chartRefusal(const std::string& path, const std::vector<std::string>& files,
                         const OwnFile& own = svgChart());

// Whether two targets (chartTarget) are one file: the same file where one
// of them exists, else the same path once its folders are resolved.
bool sameTarget(const std::string& a, const std::string& b);

// Whether `text`, the start of a file, is an SVG document: after an XML
// declaration, comments, processing instructions, a document type and
// white space, its root element is <svg.
bool rootIsSvg(std::string_view text);

// Writes a chart: into a new file beside `path`, flushed to the disk, then
// renamed into place, so that a full disk or a failure half-way leaves the
// old file (or none) and never a part of a chart.  A chart it replaces
// keeps its mode and owner.  SIGINT or SIGTERM on the way remove the new
// file before they end the program.  False with errno set.
bool writeChart(const std::string& path, const std::string& text);

} // namespace fftlog
