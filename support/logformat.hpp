// The texts of the console report and the results log "FFT-tests.txt", and
// the limits within which a check line shows a correct transform.
//
// The programs write these texts, fftlog reads them, the sample-log
// generator and the end-to-end tests rebuild them: all from here.  The
// golden-text tests spell the texts out on their own, so a change here still
// fails them.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <iterator>

namespace logformat {

// The grid that every run measures and every report shows: the sizes
// 2^firstP ... 2^lastP points (one report row each, smallest first), in two
// precisions (0: SP, then 1: DP), each transformed `passes` times.  The
// programs, the report, fftlog and the tests all derive from these.
inline constexpr int firstP = 10;
inline constexpr int lastP = 20;
inline constexpr int sizeCount = lastP - firstP + 1; // report rows
inline constexpr int lastRow = sizeCount - 1;
inline constexpr int passes = 3; // per size and precision
inline constexpr int precisions = 2;
inline constexpr int columns = precisions * passes;      // times in a report row
inline constexpr int passesPerRun = sizeCount * columns; // timed passes in a run
// The exponent, and the size in K (1024 points), of report row `row`.
inline constexpr int rowP(int row) { return firstP + row; }
inline constexpr int sizeK(int row) { return 1 << (rowP(row) - 10); }
inline constexpr int lastK = sizeK(lastRow);
inline constexpr const char* precisionName(int precision) { return precision == 0 ? "SP" : "DP"; }
static_assert(firstP >= 10, "report rows count in K");

// The results log, in the current folder, opened for appending.
inline constexpr char logName[] = "FFT-tests.txt";

// The most bytes of each host text (/proc/cpuinfo, /proc/version) that a run
// reads and writes.
inline constexpr std::size_t hostLimit = 1024;

// " " and 51 '#', then a newline.
inline constexpr char rule[] = " ###################################################\n";

// Headings of the host details.  The log has no cpuinfo heading.
inline constexpr char cpuinfoHeading[] = "\nFrom File /proc/cpuinfo\n";
inline constexpr char versionHeading[] = "\nFrom File /proc/version\n";

// The title: prefix, version, one blank.  The header line is "  " title
// date, the date being asctime's text with its newline.
inline constexpr char titlePrefix[] = " Velk FFT 32 Bit Benchmark Version ";
inline constexpr char basebenchTitle[] = " Velk FFT 32 Bit Benchmark Version 1.0 ";
inline constexpr char blockbenchTitle[] = " Velk FFT 32 Bit Benchmark Version 3c.0 ";
inline constexpr char basebenchVersion[] = "1.0";
inline constexpr char blockbenchVersion[] = "3c.0";
inline constexpr char headerFormat[] = "  %s%s\n";
// The date where the clock lies outside localtime's range (or asctime's).
inline constexpr char unknownDate[] = "Unknown date";

// The report: two heading lines, one row per size, a blank line, the check
// heading and the two check lines (each after checkIndent), a blank line and
// the end date.  Rows: size in K, then SP passes 1-3 and DP passes 1-3 in ms.
inline constexpr char sizeHeading[] = "  Size                     milliseconds";
inline constexpr char precisionHeading[] =
    "    K     Single Precision              Double Precision";
inline constexpr char rowFormat[] = "%5d%10.3f%10.3f%10.3f%10.3f%10.3f%10.3f";
// Prints a row (snprintf's contract: at most `size` bytes with the NUL,
// returns the length the whole row takes); `ms` holds the `columns` times.
template <class Times> int printRow(char* out, std::size_t size, int sizeK, const Times& ms)
{
    static_assert(columns == 6, "rowFormat has six times");
    return std::snprintf(out, size, rowFormat, sizeK, ms[0], ms[1], ms[2], ms[3], ms[4], ms[5]);
}
inline constexpr char checkHeading[] = "        1024 Square Check Maximum Noise Average Noise";
inline constexpr char checkIndent[] = "       ";
inline constexpr char checkFormatSP[] = " SP %14e  %10e  %10e";
inline constexpr char checkFormatDP[] = " DP %14e  %10e  %10e";
inline constexpr char endPrefix[] = "               End at ";

// The report's lines in order, from this one list: the sweep writes them,
// fftlog reads them and the sample logs rebuild them.  A line is a fixed
// text, or one of the parts that hold figures: the rows (rowFormat, one per
// size), the check lines (checkIndent and checkFormatSP, then DP) and the
// end (endPrefix and the date, after which the verdict and condition lines
// follow).  `item` names a fixed line in fftlog's warning where it is not
// what the program writes.
struct ReportLine {
    enum Kind { fixed, rows, checks, end } kind;
    const char* text; // a fixed line, without its newline
    const char* item;
};
inline constexpr ReportLine reportLines[] = {
    {ReportLine::fixed, sizeHeading, "report heading"},
    {ReportLine::fixed, precisionHeading, "report heading"},
    {ReportLine::rows, "", ""},
    {ReportLine::fixed, "", "line after the rows"},
    {ReportLine::fixed, checkHeading, "check heading"},
    {ReportLine::checks, "", ""},
    {ReportLine::fixed, "", "line after the checks"},
    {ReportLine::end, "", ""},
};

// A pass whose check lies outside the limits below.  After the report (after
// the "End at" line, before the closing blank line) both outputs get one such
// line for every size and precision with a failing pass: the size in K, the
// precision ("SP" or "DP"), the first failing pass (1 to 3) and its three
// check figures.  A correct run has none.
inline constexpr char verdictPrefix[] = " Check outside the limits:";
inline constexpr char verdictFormat[] =
    " Check outside the limits: %4dK %s pass %d %14e  %10e  %10e\n";

// The conditions that can have moved the times: after the verdict lines,
// before the closing blank line, both outputs get at most one line of each
// kind, only where the sweep saw the condition (the thresholds are in
// harness/conditions.hpp).  A steady run has none.  Sizes are named as
// "every size" or as ranges per precision: "1K-16K SP, 64K SP, 1K-1024K DP".
//   the clock of the processor below its top, at the sizes where it was:
//   the clocks seen (MHz, "600" or "600-1200"), the top, the sizes, the
//   governor and scaling_max_freq ("unknown" where not read)
inline constexpr char clockPrefix[] = " Clock below its top:";
inline constexpr char clockFormat[] =
    " Clock below its top: %s of %ld MHz at %s; governor %s, limit %s\n";
//   the firmware's throttling flags in words, at the sizes where they were
//   seen (or newly set in its "since boot" bits)
inline constexpr char firmwarePrefix[] = " Firmware throttling:";
inline constexpr char firmwareFormat[] = " Firmware throttling: %s at %s\n";
inline constexpr const char* firmwareFlagNames[] = {"under-voltage", "frequency capped",
                                                    "throttled", "soft temperature limit"};
//   the highest temperature of a zone at or above its limit: degrees, the
//   zone's type, its limit, the sizes
inline constexpr char heatPrefix[] = " Hot:";
inline constexpr char heatFormat[] =
    " Hot: %d \u00b0C in %s, at or above its limit of %d \u00b0C, at %s\n";
//   other work: the share of the sweep that the program spent off the
//   processor, its involuntary context switches, and where /proc/stat was
//   read, the share of the processors' time that a hypervisor stole
inline constexpr char otherWorkPrefix[] = " Other work:";
inline constexpr char otherWorkFormat[] =
    " Other work: off the processor for %.1f %% of the sweep, %ld involuntary switches\n";
inline constexpr char otherWorkStealFormat[] =
    " Other work: off the processor for %.1f %% of the sweep, %ld involuntary switches, "
    "%.1f %% of the processors' time stolen\n";
//   other work on the other processors: the share of their time that they
//   spent busy during the sweep (by /proc/stat's lines of each processor),
//   and how many they are
inline constexpr char sharedPrefix[] = " Other processors busy:";
inline constexpr char sharedFormat[] =
    " Other processors busy: %.1f %% of the time of %d other processor%s during the sweep\n";
//   the clock that a chain of additions measured on the processor, where it
//   differs from what cpufreq says of that processor at the same moment:
//   the measured clock, cpufreq's current figure and its top (MHz), and when
inline constexpr char clockClaimPrefix[] = " Clock not as the kernel says:";
inline constexpr char clockClaimFormat[] =
    " Clock not as the kernel says: measured %ld MHz where cpufreq says %ld MHz of %ld MHz, %s\n";
inline constexpr const char* clockClaimWhen[] = {"before the sweep", "after the sweep",
                                                 "before and after the sweep"};
//   the kind of core that ran the sweep, on a machine of more than one kind:
//   its name, how many processors are of it, how many the machine has; or,
//   where the program moved between kinds, each kind it was on (its name
//   and processors) and the sizes at which it was on it, joined by "; "
inline constexpr char kindsPrefix[] = " Kinds of core:";
inline constexpr char kindsFormat[] =
    " Kinds of core: the sweep ran on %s (%d of the %d processors)\n";
inline constexpr char kindsMovedFormat[] = " Kinds of core: the sweep moved between them: %s\n";
inline constexpr char kindsMovedPart[] = "%s (%d of the %d processors) at %s";
//   the names of the kinds: an ARM core by its name (support/armcores.hpp),
//   or where the table does not know it by its implementer and part; an
//   Intel hybrid's two kinds; otherwise the figure that tells them apart
inline constexpr char kindPartFormat[] = "implementer 0x%02x part 0x%03x";
inline constexpr char kindIntelCore[] = "P-core";
inline constexpr char kindIntelAtom[] = "E-core";
inline constexpr char kindCapacityFormat[] = "capacity %ld";
inline constexpr char kindTopFormat[] = "top %ld MHz";
inline constexpr char everySize[] = "every size";

// The kinds of condition line, one row each, in the order their lines
// come: the line's prefix, the word by which fftlog flags a run that
// carries it, what it names (the words of fftlog's note on the flags), and
// the formats that the programs print it with, each of which begins with
// the prefix.  The programs judge each kind in harness/conditions.cpp, one
// judging function per row, in the same order.
struct ConditionKind {
    const char* prefix;
    const char* flag;
    const char* description;
    const char* formats[2]; // the second "" where there is one
};
inline constexpr ConditionKind conditionKinds[] = {
    {clockPrefix, "slow clock", "the clock below its top", {clockFormat, ""}},
    {clockClaimPrefix,
     "clock claim",
     "a measured clock other than the kernel's",
     {clockClaimFormat, ""}},
    {firmwarePrefix, "throttled", "the firmware's throttling", {firmwareFormat, ""}},
    {heatPrefix, "hot", "heat", {heatFormat, ""}},
    {otherWorkPrefix,
     "busy",
     "other work on the processor",
     {otherWorkFormat, otherWorkStealFormat}},
    {sharedPrefix, "shared", "other work on the other processors", {sharedFormat, ""}},
    {kindsPrefix, "kind", "the kind of core that ran it", {kindsFormat, kindsMovedFormat}},
};
inline constexpr int conditionKindCount = static_cast<int>(std::size(conditionKinds));

// The one line on standard error after a run whose report names
// conditions: the program, the number of lines.
inline constexpr char conditionsPointerFormat[] =
    "%s: the conditions of the machine may have moved the times: %d line%s after the report "
    "name%s them\n";

constexpr bool startsWith(const char* text, const char* prefix)
{
    for (; *prefix != '\0'; ++prefix, ++text)
        if (*text != *prefix)
            return false;
    return true;
}
// Every format of a kind begins with its prefix, and no prefix begins with
// another's, so that a line's kind is its prefix.  (Texts are compared by
// their characters: a sanitizer build does not compare addresses at compile
// time.)
constexpr bool conditionKindsApart()
{
    for (int k = 0; k < conditionKindCount; ++k) {
        const ConditionKind& kind = conditionKinds[k];
        for (const char* format : kind.formats)
            if (format[0] != '\0' && !startsWith(format, kind.prefix))
                return false;
        for (int other = 0; other < conditionKindCount; ++other)
            if (other != k && startsWith(kind.prefix, conditionKinds[other].prefix))
                return false;
    }
    return true;
}
static_assert(conditionKindsApart());

// The limits of a correct check, per precision (0: SP, 1: DP).  Clean runs
// at 1024K: SP square 0.99995, maximum 3e-6, average 5e-11; DP square
// 1.000000, maximum 1e-23, average 1e-28; smaller sizes lie closer still.
// A wrong transform (wrong sign, wrong order, a lost stage, a flipped bit in
// memory) lands at square ~0 and noise ~1.  The DP square tolerance is set
// by the seven digits that the check line prints.
struct CheckLimits {
    double squareTolerance; // |square - 1| at most this
    double maximumNoise;    // maximum at most this
    double averageNoise;    // average at most this
};
inline constexpr CheckLimits checkLimitsSP{1e-3, 1e-4, 1e-8};
inline constexpr CheckLimits checkLimitsDP{1e-5, 1e-16, 1e-20};
inline constexpr CheckLimits checkLimits(int precision)
{
    return precision == 0 ? checkLimitsSP : checkLimitsDP;
}

// Whether the square check lies within its limit, and whether both noise
// figures do.  Written so that a NaN fails both.
inline bool squareWithin(const CheckLimits& lim, double square)
{
    return std::fabs(square - 1.0) <= lim.squareTolerance;
}
inline bool noiseWithin(const CheckLimits& lim, double maximum, double average)
{
    return maximum >= 0 && maximum <= lim.maximumNoise && average >= 0 &&
           average <= lim.averageNoise;
}

} // namespace logformat
