// The dates of the log: asctime's text, as the header line and the "End
// at" line hold it.  The reader's own header (isoDate is in reader.hpp).
#pragma once

#include <cstddef>
#include <string_view>

namespace fftlog::reading {

inline constexpr std::size_t dateLength = 24;

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// asctime text without its newline: "Mon Dec 21 08:50:14 2026".
bool validDate(std::string_view d);

} // namespace fftlog::reading
