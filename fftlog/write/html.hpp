// The HTML page of --html (html.cpp): one self-contained file.
#pragma once

#include "fftlog/write/chartfile.hpp"

#include <string>

namespace fftlog {

// How every page begins: what shows that a file is an fftlog page, which
// --html may replace.
inline constexpr const char* htmlPageStart = "<!DOCTYPE html>\n<!-- fftlog page -->";

// What --html may replace: a file that begins as every page does.
const OwnFile& htmlPage();

// A page up to its documents: its start, head and style, the heading and
// what it shows ("From SOURCE: 3 runs.").  And its end.
std::string pageStart(const std::string& heading, const std::string& source,
                      const std::string& shows);
inline constexpr const char* pageEnd = "</body>\n</html>\n";

} // namespace fftlog
