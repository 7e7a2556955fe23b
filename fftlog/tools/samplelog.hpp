// Synthetic results logs in the exact layout that basebench and blockbench
// append, for the tests, the seed corpus of the fuzz target and the timing
// of large logs.  The values vary with a seed; nothing is random.
#pragma once

#include "support/logformat.hpp"

#include <cstdint>
#include <cstdio>
#include <string>

namespace fftlog::sample {

struct Run {
    std::string
        cpuinfo; // the host text as read (the program keeps at most logformat::hostLimit bytes)
    std::string versionText; // likewise
    std::string title;       // " Velk FFT 32 Bit Benchmark Version 1.0 "
    std::string start;       // asctime text without its newline
    std::string end;
    double ms[logformat::sizeCount][logformat::columns] = {}; // by row; SP passes, then DP
    std::string checkSP; // " SP   9.999520e-01  3.346482e-06  4.565234e-11"
    std::string checkDP;
    std::string verdict; // the program's verdict lines, each with its newline; empty when correct
    std::string conditions; // its condition lines after them, likewise; empty when steady
};

// A verdict line of the program: a pass outside the limits.
inline std::string verdictLine(int sizeK, const char* precision, int pass, double square,
                               double maximum, double average)
{
    char line[160];
    std::snprintf(line, sizeof line, logformat::verdictFormat, sizeK, precision, pass, square,
                  maximum, average);
    return line;
}

// The kinds line of a sweep on one kind of core of a board of eight
// processors, four of each kind.
inline std::string kindsLine(const char* kind)
{
    char line[160];
    std::snprintf(line, sizeof line, logformat::kindsFormat, kind, 4, 8);
    return line;
}

// The kinds line of a sweep that moved from one kind to the other after
// 16K.
inline std::string movedLine(const char* from, const char* to)
{
    char before[128];
    char after[128];
    std::snprintf(before, sizeof before, logformat::kindsMovedPart, from, 4, 8,
                  "1K-16K SP, 1K-16K DP");
    std::snprintf(after, sizeof after, logformat::kindsMovedPart, to, 4, 8,
                  "32K-1024K SP, 32K-1024K DP");
    char line[300];
    std::snprintf(line, sizeof line, logformat::kindsMovedFormat,
                  (std::string(before) + "; " + after).c_str());
    return line;
}

inline const char* baseTitle = logformat::basebenchTitle;
inline const char* blockTitle = logformat::blockbenchTitle;
inline const char* rule = logformat::rule;

// The check lines of a correct transform at 1024K.
inline const char* goodCheckSP = " SP   9.999520e-01  3.346482e-06  4.565234e-11";
inline const char* goodCheckDP = " DP   1.000000e+00  1.133294e-23  1.428110e-28";

// A cpuinfo text of the given style, cut to the host limit like the program's read.
inline std::string cpuinfoText(int style)
{
    std::string text;
    switch (style % 3) {
    case 0: // x86-64 server
        for (int cpu = 0; cpu < 4; ++cpu) {
            // Appended piece by piece: g++ 12 on ARM warns falsely (-Wrestrict)
            // inside std::string for a chain of + on a temporary.
            text += "processor\t: ";
            text += std::to_string(cpu);
            text += "\nvendor_id\t: AuthenticAMD\ncpu family\t: 25\nmodel\t\t: 17\n"
                    "model name\t: AMD EPYC 9454P 48-Core Processor\nstepping\t: 1\n"
                    "cpu MHz\t\t: 2596.130\ncache size\t: 1024 KB\n"
                    "flags\t\t: fpu vme de pse tsc msr pae mce cx8 apic sep mtrr pge mca cmov\n\n";
        }
        break;
    case 1: // Raspberry Pi 2 (Cortex-A7)
        for (int cpu = 0; cpu < 4; ++cpu) {
            text += "processor\t: ";
            text += std::to_string(cpu);
            text += "\nmodel name\t: ARMv7 Processor rev 5 (v7l)\nBogoMIPS\t: 38.40\n"
                    "Features\t: half thumb fastmult vfp edsp neon vfpv3 tls vfpv4 idiva idivt "
                    "vfpd32 lpae evtstrm\nCPU implementer\t: 0x41\nCPU architecture: 7\n"
                    "CPU variant\t: 0x0\nCPU part\t: 0xc07\nCPU revision\t: 5\n\n";
        }
        text += "Hardware\t: BCM2835\nRevision\t: a21041\nSerial\t\t: 000000001234abcd\n"
                "Model\t\t: Raspberry Pi 2 Model B Rev 1.1\n";
        break;
    default: // an older ARM kernel: no "model name", a "Processor" line
        text = "Processor\t: ARMv7 Processor rev 3 (v7l)\nprocessor\t: 0\nBogoMIPS\t: 1987.37\n\n"
               "Features\t: swp half thumb fastmult vfp edsp thumbee neon vfpv3 tls vfpv4\n"
               "CPU implementer\t: 0x41\nCPU architecture: 7\nCPU part\t: 0xc07\n\n"
               "Hardware\t: sun7i\nRevision\t: 0000\nSerial\t\t: 0000000000000000\n";
        break;
    }
    return text.substr(0, logformat::hostLimit);
}

// Run `seed` of a log: the programs alternate, the machines cycle through
// the three styles, the dates advance by a minute.
inline Run makeRun(int seed)
{
    Run run;
    const bool blocked = seed % 2 == 1;
    const int machine = (seed / 2) % 3;
    run.cpuinfo = cpuinfoText(machine);
    run.versionText = "Linux version 6.1.0-" + std::to_string(machine) +
                      " (builder@host) (gcc 12.2.0) #1 SMP PREEMPT\n";
    run.title = blocked ? blockTitle : baseTitle;
    const int minute = seed % (60 * 24);
    char date[64];
    std::snprintf(date, sizeof date, "Mon Dec 21 %02d:%02d:14 2026", minute / 60, minute % 60);
    run.start = date;
    std::snprintf(date, sizeof date, "Mon Dec 21 %02d:%02d:16 2026", minute / 60, minute % 60);
    run.end = date;
    std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(seed) * 2654435761u;
    const double speed = (machine == 0 ? 1.0 : 12.0) * (blocked ? 0.5 : 1.0);
    for (int r = 0; r < logformat::sizeCount; ++r) {
        const double n = 1024.0 * logformat::sizeK(r);
        const double p = logformat::rowP(r);
        // Slower per point at the large sizes, and more so without blocking.
        const double perPoint = (blocked ? 1.0 : 1.0 + 0.12 * r) * speed;
        for (int c = 0; c < logformat::columns; ++c) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const double jitter = 1.0 + (state % 1000) / 20000.0;
            const double dp = c >= logformat::passes ? 1.2 : 1.0; // DP
            run.ms[r][c] = 1.6e-6 * n * p * perPoint * dp * jitter;
        }
    }
    run.checkSP = goodCheckSP;
    run.checkDP = goodCheckDP;
    return run;
}

// The log text of one run, byte for byte what the frame appends.
// The report of a run, without the newline after its end date.
inline std::string reportText(const Run& run)
{
    using logformat::ReportLine;
    std::string s;
    for (const ReportLine& l : logformat::reportLines)
        switch (l.kind) {
        case ReportLine::fixed:
            s += l.text;
            s += "\n";
            break;
        case ReportLine::rows:
            for (int r = 0; r < logformat::sizeCount; ++r) {
                char row[128];
                logformat::printRow(row, sizeof row, logformat::sizeK(r), run.ms[r]);
                s += row;
                s += "\n";
            }
            break;
        case ReportLine::checks:
            for (const std::string* check : {&run.checkSP, &run.checkDP}) {
                s += logformat::checkIndent;
                s += *check;
                s += "\n";
            }
            break;
        case ReportLine::end:
            s += logformat::endPrefix;
            s += run.end;
            break;
        }
    return s;
}

inline std::string logText(const Run& run)
{
    std::string s = rule;
    s += "\n";
    s += run.cpuinfo;
    s += " \n";
    s += logformat::versionHeading;
    s += run.versionText;
    s += " \n\n";
    s += rule;
    s += "\n  ";
    s += run.title;
    s += run.start;
    s += "\n\n";
    s += reportText(run);
    s += "\n";
    s += run.verdict;
    s += run.conditions;
    s += "\n";
    return s;
}

// The first occurrence of `from` in `text` replaced by `to`.
inline std::string replaceFirst(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Kinds of damage for damagedText.
enum class Damage {
    versionHeading, // "From File /proc/version" damaged in every run but the first:
                    // their host details cannot be found
    mixed,          // cycling through the kinds of damage real logs show
};

// Run `seed` of a damaged log, as its log text.  Mixed damage cycles
// through: the version heading damaged, a row garbled, the run stopped after
// its header, a pass outside the limits (verdict lines), CRLF line ends, the
// closing newlines lost (pasted), and an intact run.
inline std::string damagedText(int seed, Damage damage)
{
    Run run = makeRun(seed);
    const int kind = damage == Damage::mixed ? seed % 7 : seed == 0 ? 6 : 0;
    if (kind == 3)
        run.verdict = verdictLine(64, "DP", 2, 0.25, 0.5, 1e-3);
    std::string text = logText(run);
    switch (kind) {
    case 0:
        return replaceFirst(text, "From File /proc/version", "From File /proc/versiom");
    case 1:
        return replaceFirst(text, "\n   64", "\n   6x");
    case 2:
        return text.substr(0, text.find(logformat::sizeHeading));
    case 4: {
        std::string crlf;
        for (const char c : text)
            crlf += c == '\n' ? "\r\n" : std::string(1, c);
        return crlf;
    }
    case 5:
        return text.substr(0, text.size() - 2);
    default:
        return text;
    }
}

// A log of runs 0 ... count - 1.
inline std::string logOf(int count, int first = 0)
{
    std::string s;
    for (int i = first; i < first + count; ++i)
        s += logText(makeRun(i));
    return s;
}

} // namespace fftlog::sample
