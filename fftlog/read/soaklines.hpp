// The lines of a soak read back: each the inverse of the format that
// soakbench prints it with (support/soakformat.hpp), so that a line is
// taken only where printing what was read gives the line again.  The
// reader's own header.
#pragma once

#include "fftlog/read/soak.hpp"

#include <string_view>
#include <vector>

namespace fftlog::reading {

// Matches `line` against one of soakformat's printf formats (its final
// newline left out): %d, %ld, %lld, %llu, %lx, %.0f, %.1f, %s and %%.
// `fields` gets the text of each conversion; true only where each is as
// printf would print it, so that the format gives the line again.
bool scanFormat(std::string_view line, std::string_view format,
                std::vector<std::string_view>& fields);

// The settings line, into the soak's settings.
bool parseSettings(std::string_view line, Soak& soak);
bool parseZone(std::string_view line, SoakZone& zone);
bool parsePolicy(std::string_view line, SoakPolicy& policy);
// The series' heading: the fixed columns, a cpu column for each processor
// of the settings, a policy column for each policy line and a zone column
// for each zone line, then the last ones, each right-aligned in its width.
bool parseHeading(std::string_view line, Soak& soak);
// A row of the heading's columns, each value right-aligned in its width;
// its variable cells are appended to `cells`.
bool parseRow(std::string_view line, const Soak& soak, SoakRow& row, std::vector<long long>& cells);

// The summary lines in their order; a line's place in it, from 1, or 0 for
// a line that is none of them.  The end line is the last.
inline constexpr int endRank = 9;
int summaryRank(std::string_view line);
// Reads the summary line of that rank into the summary; false where it is
// not sound.
bool parseSummary(std::string_view line, int rank, SoakSummary& summary);
// The end line's date, "" where the line is none.
std::string_view endDate(std::string_view line);

} // namespace fftlog::reading
