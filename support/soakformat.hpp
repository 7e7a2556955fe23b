// The texts of soakbench's log "FFT-soak.txt" and of its console lines.
//
// soakbench writes these texts, fftlog and the tests read them: all from
// here.  docs/soak-log.md describes the log line by line.  A run is, in
// this order: the host block of the results log (logformat::rule, the
// cpuinfo text, logformat::versionHeading and the version text, the rule
// again), the header line (logformat::headerFormat with `title` and the
// start date), the settings line, one line per thermal zone and per cpufreq
// policy, the series heading, one row per second, the summary lines and the
// end line, then a blank line.  Every line begins with its own word, so a
// reader takes a line by its first word: a row by its number.
#pragma once

#include "support/logformat.hpp"

namespace soakformat {

// The log, in the current folder, opened for appending.
inline constexpr char logName[] = "FFT-soak.txt";

inline constexpr char title[] = " Velk FFT Soak Benchmark Version 1.0 ";
inline constexpr char version[] = "1.0";

// The settings: the seconds of load, of idle before it and of cool-down
// after it, the processors ("0-3,6") and the sizes and precisions in the
// order the load goes through them ("4K SP, 4K DP, 1024K SP, 1024K DP").
inline constexpr char settingsPrefix[] = " Soak:";
inline constexpr char settingsFormat[] =
    " Soak: load %d s, idle %d s, cool-down %d s, processors %s, sizes %s\n";

// A thermal zone that was read at the start: its number, its type ("-"
// where the zone gives none) and its passive trip point ("80.0 °C", or
// `noTrip`).  The series names it "zoneN".
inline constexpr char zonePrefix[] = " Zone";
inline constexpr char zoneFormat[] = " Zone %d: %s, trip point %s\n";
inline constexpr char noTrip[] = "none";

// A cpufreq policy of the chosen processors, as the first second read it:
// its number, its processors, its top (cpuinfo_max_freq), its limit
// (scaling_max_freq, `unknown` where not read) and governor.  The series
// names it "policyN".
inline constexpr char policyPrefix[] = " Policy";
inline constexpr char policyFormat[] =
    " Policy %d: processors %s, top %ld MHz, limit %s, governor %s\n";
inline constexpr char unknown[] = "unknown";

// The series: a heading, then one row a second.  Seconds count from the
// start of the load: the idle seconds are negative, the cool-down seconds
// come after the last of the load.  Columns, blank-separated, in this order:
//   second  phase  size  prec  MFLOPS  cpuN...  policyN...  zoneN...  flags  wrong
// size "4K" and prec "SP" of the load's second ("-" outside the load);
// MFLOPS: the transforms' floating-point operations over their timed
// intervals, each processor's rate summed over the processors; cpuN: the
// transforms processor N finished that second; policyN: the clock in MHz;
// zoneN: the temperature in °C; flags: get_throttled in hexadecimal; wrong:
// the wrong results that second.  A reading that could not be had is `none`.
inline constexpr char headingWord[] = "second";
inline constexpr char none[] = "-";
inline constexpr const char* phaseNames[] = {"idle", "load", "cool"};
inline constexpr int secondWidth = 8;
inline constexpr int phaseWidth = 5;
inline constexpr int sizeWidth = 6;
inline constexpr int precisionWidth = 5;
inline constexpr int mflopsWidth = 11;
inline constexpr int doneWidth = 8;
inline constexpr int clockWidth = 8;
inline constexpr int tempWidth = 7;
inline constexpr int flagsWidth = 8;
inline constexpr int wrongWidth = 6;
inline constexpr char cpuColumn[] = "cpu%d";
inline constexpr char policyColumn[] = "policy%d";
inline constexpr char zoneColumn[] = "zone%d";
inline constexpr const char* fixedColumns[] = {headingWord, "phase", "size", "prec", "MFLOPS"};
inline constexpr const char* lastColumns[] = {"flags", "wrong"};
// The floating-point operations of one transform of n = 2^p points, by the
// usual count for a radix-2 complex transform: 5 n p.
inline constexpr double flopsOf(int p) { return 5.0 * static_cast<double>(1 << p) * p; }

// The summary, after the series.
// The verdict: every result was right, and how many were checked; or how
// many were wrong and the first one: its second, processor, size and
// precision, the hottest zone's °C and its processor's MHz that second
// (`none` where not read).
inline constexpr char verdictPrefix[] = " Verdict:";
inline constexpr char stableFormat[] = " Verdict: stable, %llu transforms checked\n";
inline constexpr char wrongFormat[] =
    " Verdict: wrong results: %llu of %llu transforms, the first at %d s on processor %d, "
    "%dK %s, %s \u00b0C, %s MHz\n";
// A run stopped before its end: the signal, the second it came at and how
// much of the load had run.
inline constexpr char stoppedPrefix[] = " Stopped:";
inline constexpr char stoppedFormat[] = " Stopped: by %s at %d s, after %d s of %d s of load\n";
// The last minute of the load against the first, each size and precision
// against itself (docs/soak-log.md), or `none` without a minute of each.
inline constexpr char sustainedPrefix[] = " Sustained:";
inline constexpr char sustainedFormat[] =
    " Sustained: %.1f %% of the first minute's speed in the last\n";
inline constexpr char sustainedNone[] = " Sustained: -\n";
// The first second of the load at which a loaded processor's clock was
// below throttleShare of the highest it had run at before, or the
// firmware's flags said that it throttled.
inline constexpr char throttlePrefix[] = " Throttling:";
inline constexpr char throttleClockFormat[] =
    " Throttling: from %d s, clock %ld MHz after %ld MHz\n";
inline constexpr char throttleFirmwareFormat[] = " Throttling: from %d s, firmware: %s\n";
inline constexpr char throttleNone[] = " Throttling: none\n";
inline constexpr double throttleShare = 0.95;
// The first second of the load at which a zone reached its passive trip
// point (or harness::hotMilliWithoutTrip where it gives none).
inline constexpr char tripPrefix[] = " Trip point:";
inline constexpr char tripFormat[] =
    " Trip point: reached at %d s, %.1f \u00b0C in zone%d, its limit %.1f \u00b0C\n";
inline constexpr char tripNone[] = " Trip point: not reached\n";
// The highest temperature of the run, its zone and second.
inline constexpr char hottestPrefix[] = " Highest temperature:";
inline constexpr char hottestFormat[] = " Highest temperature: %.1f \u00b0C in zone%d at %d s\n";
inline constexpr char hottestNone[] = " Highest temperature: -\n";
// The loaded processors' clocks over the load: lowest and highest MHz, and
// the share of the load's seconds at which every one ran at its top
// (at least topShare of cpuinfo_max_freq).
inline constexpr char clockPrefix[] = " Clock:";
inline constexpr char clockFormat[] =
    " Clock: %ld-%ld MHz, at its top of %ld MHz for %.0f %% of the load\n";
inline constexpr char clockNone[] = " Clock: -\n";
inline constexpr double topShare = 0.99;
// Other work on the loaded processors: the share of the workers' time in
// the load that they spent off their processors (their wall time less
// their own user and system time, from getrusage), their involuntary
// context switches, and the share of the processors' time a hypervisor
// stole (/proc/stat, `none` where not read).
inline constexpr char otherWorkPrefix[] = " Other work:";
inline constexpr char otherWorkFormat[] =
    " Other work: off their processors for %.1f %% of the load, %lld involuntary switches, %s "
    "%% of the processors' time stolen\n";
inline constexpr char otherWorkNone[] = " Other work: -\n";
inline constexpr char endFormat[] = " End at %s";

// The console.  The header line and the settings line as in the log, then
// a progress line every 10 s on a terminal (every 60 s elsewhere): the
// second, the phase, MFLOPS over the last interval, the clocks' range, the
// hottest zone, the flags seen and the wrong results so far; then the
// summary lines as in the log.
inline constexpr int terminalEvery = 10;
inline constexpr int plainEvery = 60;
inline constexpr char progressFormat[] =
    " %6d s %s  MFLOPS %10.1f  MHz %s  \u00b0C %s  flags %s  wrong %llu\n";

} // namespace soakformat
