// The HTML page of --html (html.cpp): one self-contained file.
#pragma once

#include "fftlog/write/chartfile.hpp"

namespace fftlog {

// How every page begins: what shows that a file is an fftlog page, which
// --html may replace.
inline constexpr const char* htmlPageStart = "<!DOCTYPE html>\n<!-- fftlog page -->";

// What --html may replace: a file that begins as every page does.
const OwnFile& htmlPage();

} // namespace fftlog
