// The conditions of the sweep: snapshots of the machine taken between the
// passes (never inside a timed interval, never between a fresh test signal
// and its transform), judged after the last pass into the condition lines
// of the report (support/logformat.hpp).
//
// Snapshots: one before the first size, one before the tables of every size
// and precision and one after its third pass, one after the last size.
// Before the first snapshot the kinds of core are read (support/cores.hpp);
// after the first snapshot and before the last, the clock is measured
// (support/clockchain.hpp), and those two snapshots read /proc/stat's lines
// of each processor too.
#pragma once

#include "support/conditions.hpp"
#include "support/logformat.hpp"

namespace harness {

// The sizes and precisions of a sweep, in the order measured.
inline constexpr int intervalsPerRun = logformat::sizeCount * logformat::precisions;
inline constexpr int snapshotsPerRun = 2 + 2 * intervalsPerRun;

// The thresholds (docs/log-format.md gives the reasons).
// A size's clock is below its top where a reading after its passes, or a
// clock at which stats/time_in_state counted time during them, is under
// this share of cpuinfo_max_freq.
inline constexpr double slowClockShare = 0.85;
// A zone is hot at its passive trip point, or at this where none is given.
inline constexpr int hotMilliWithoutTrip = 80'000;
// Other work: the program off the processor (the sweep's wall time less its
// own processor time) for more than this share of the sweep, or a
// hypervisor stealing more than this share of the processors' time.
inline constexpr double waitedShare = 0.01;
inline constexpr double stolenShare = 0.01;
// The measured clock is not as the kernel says where it lies more than this
// share below cpufreq's current figure, or more than this share above both
// that figure and the top (a clock above the current figure but within the
// top is turbo, read a moment late).
inline constexpr double clockClaimShare = 0.10;
// The other processors (those the program was never seen on) busy for more
// than this share of their time during the sweep.
inline constexpr double sharedShare = 0.25;

// One size and precision of the sweep: its report row and precision.
struct Interval {
    int row;
    int precision;
};

// What a sweep saw: the zones, and snapshots in the order taken (0 before
// the sweep; 1 + 2k and 2 + 2k around interval k; the last after it); the
// kinds of core, the processors' times at the first and the last snapshot,
// and the clock measured before and after the sweep.
struct SweepConditions {
    support::Zones zones;
    support::Snapshot shots[snapshotsPerRun];
    Interval intervals[intervalsPerRun];
    support::Cores cores;
    support::ProcessorTimes processors[2];
    support::MeasuredClock measured[2];
};

// The condition lines of the last sweep, empty after a steady one, and how
// many there are.  The frame writes them after the verdict lines.  A line
// of the kinds that names every size apart on two kinds is the longest.
inline constexpr int conditionLineSize = 768;
extern char conditionchars[logformat::conditionKindCount * conditionLineSize];
extern int conditionLines;

// The sweep's snapshots, read under root ("" for the machine itself):
// before the first size (the zones are read then too), around every size
// and precision, after the last size, which also judges them into
// conditionchars.
void conditionsBeforeSweep(const char* root);
void conditionsBeforeTables(int row, int precision);
void conditionsAfterPasses();
void conditionsAfterSweep();

// What the last sweep saw.  Each snapshot holds the parts that its judging
// reads: the one before the sweep and the one after it everything, the one
// before a size's tables its clock (the start of its time_in_state), the
// one after its passes its clock, heat and firmware.
const SweepConditions& conditionsSeen();

// Judges what a sweep saw into the condition lines (conditionchars,
// conditionLines).
void formatConditions(const SweepConditions& seen);

// After a run whose report names conditions: the one line on stderr that
// points to them.  The exit status stays what the run's checks make it.
void pointToConditions(const char* program);

} // namespace harness
