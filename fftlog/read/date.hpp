// The dates of the log: asctime's text, as the header line and the "End
// at" line hold it.  The reader's own header (isoDate is in run.hpp).
#pragma once

#include <cstddef>
#include <string_view>

namespace fftlog::reading {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the date at the start of `text`, 0 where there is none:
// asctime's text without its newline, "Mon Dec 21 08:50:14 2026", with a
// year of four to ten digits (10000 and later too) or a minus and up to ten
// (a shorter year is taken for one cut short); or "Unknown date", which the
// programs write where the clock lies outside localtime's range.
std::size_t dateLength(std::string_view text);

// Whether `d` is a date, whole.
inline bool validDate(std::string_view d) { return !d.empty() && dateLength(d) == d.size(); }

} // namespace fftlog::reading
