// Small text helpers that fftlog's writers share.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fftlog {

#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void appendf(std::string& out, const char* format, ...);

// At most `width` characters; a longer text ends in "...".
std::string clip(const std::string& s, std::size_t width);

// Printable ASCII only: other bytes become '?'.
std::string printable(std::string_view s);

// Text for XML character data and attribute values.
std::string xml(std::string_view s);

// A CSV field: quoted when it holds a comma, a quote or a line end.  A text
// that a spreadsheet would take for a formula (starting with =, +, -, @, a
// tab or a carriage return) is quoted and led by an apostrophe, which
// spreadsheets take as "text, not formula".
std::string csvField(std::string_view s);

} // namespace fftlog
