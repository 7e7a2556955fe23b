// The lines of a report read back: each the inverse of the format the
// programs print it with (support/logformat.hpp), so that a line is taken
// only if printing what was read gives the line again.  The reader's own
// header.
#pragma once

#include "fftlog/read/run.hpp"
#include "support/logformat.hpp"

#include <array>
#include <string>
#include <string_view>

namespace fftlog::reading {

// A number that takes the whole text.
bool parseDouble(std::string_view s, double& value);

// Row r of the report: "%5d" with the size in K, then six "%10.3f" times.
bool parseRow(std::string_view line, int row, std::array<double, logformat::columns>& ms);

// A check line: seven blanks, then " SP %14e  %10e  %10e" (or DP).
bool parseCheck(std::string_view line, int precision, Check& check);

// A verdict line: " Check outside the limits: %4dK %s pass %d %14e  %10e  %10e".
bool parseVerdict(std::string_view line, FailedCheck& f);

// The kind of a condition line (its index in logformat::conditionKinds), or
// -1 for any other line.
int conditionKind(std::string_view line);

// What a kinds line (logformat::kindsPrefix) says of the kind of core that
// ran the sweep: one kind, named in `name` (kindsFormat, the line exactly as
// printed for that name and its figures), a sweep that moved between kinds
// (kindsMovedFormat), or neither.
enum class KindsLine { one, moved, other };
KindsLine parseKinds(std::string_view line, std::string& name);

} // namespace fftlog::reading
