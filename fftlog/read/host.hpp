// The host details of a run, found in the text before its anchor.  The
// reader's own header (kernelLine and programName are in run.hpp).
#pragma once

#include <cstddef>
#include <string_view>

namespace fftlog::reading {

// The host details of a run: where its first rule starts, and its two texts.
struct Host {
    std::size_t start = 0;
    std::string_view cpuinfo;
    std::string_view version;
};

// The host details of the run whose anchor is at `a` in `t`: from the first
// run start (rule and blank line) in [from, min(a, before)) from which both
// texts read within their limits, no further back than hostSpan.
bool findHost(std::string_view t, std::size_t from, std::size_t a, std::size_t before, Host& host);

} // namespace fftlog::reading
