// Host details, date stamp and pass clock, shared by both benchmarks.
#pragma once

#include "support/logformat.hpp"

#include <cstddef>
#include <ctime>

namespace support {

// Host details: the cpuinfo text in the first half, the version text in the
// second.  Each half holds at most logformat::hostLimit bytes and records its
// own length, so a half filled to the last byte is printed whole and never
// runs into the other half.
inline constexpr std::size_t halfSize = logformat::hostLimit;
extern char configdata[2 * halfSize];
extern std::size_t configLength[2];

// The text of one half (0: cpuinfo, 1: version) and its length in bytes.
inline const char* detailsText(int half)
{
    return configdata + static_cast<std::size_t>(half) * halfSize;
}
inline int detailsLength(int half) { return static_cast<int>(configLength[half]); }

// Fills both halves from the two files, each read on its own: a file that
// cannot be opened costs only its own half.  Returns 0 when both were opened
// and 1 when one of them could not be.  The programs pass /proc/cpuinfo and
// /proc/version.
int getDetails(const char* cpuinfoPath, const char* versionPath);

// Local date and time in asctime form, always ending in a newline.  Room for
// the widest date that localtime and asctime can give: "Mon Jan  2 03:04:05 "
// (20), the year of an int tm_year ("-2147481748", 11), the newline and the
// closing zero.
inline constexpr std::size_t timedaySize = 20 + 11 + 1 + 1;
extern char timeday[timedaySize];
void local_time();
// Stores the asctime text of tm into timeday, cut to fit; a missing time or
// a text that asctime cannot give stores "Unknown date\n".
void stampTimeday(const std::tm* tm);

// Pass clock: CLOCK_MONOTONIC, which a step of the wall clock (NTP setting
// the time of a board without a real-time clock, a changed date) never
// reaches.  start_time keeps its reading (startReading) and the same as
// seconds in one double (startSecs); end_time leaves its reading in tp1 and
// the interval between the two in secs.
extern timespec tp1;
extern timespec startReading;
extern double startSecs;
extern double secs; // length of the last start_time .. end_time interval
int start_time();
int end_time();

// What start_time and end_time read the clock with: clock_gettime, or a
// made clock that a test puts in its place.
using ClockReader = int (*)(clockid_t, timespec*);
extern ClockReader readClock;

// Seconds from one reading to another, in double precision, from the
// difference of the seconds fields plus that of the nanoseconds fields: a
// reading turned into seconds since 1970 first would keep only steps of
// 238 ns at today's dates.
double interval(const timespec& from, const timespec& to);

} // namespace support
