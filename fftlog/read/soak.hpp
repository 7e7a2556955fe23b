// A soak of soakbench's log "FFT-soak.txt" (support/soakformat.hpp,
// docs/soak-log.md) as fftlog reads it: its header, settings, zones and
// policies, its series and its summary lines, each as far as the log gives
// it soundly.
#pragma once

#include <climits>
#include <cstddef>
#include <string>
#include <vector>

namespace fftlog {

// One size and precision of the load, in the settings' order.
struct SoakTask {
    int sizeK = 0;
    int precision = 0; // SP 0, DP 1
};

// A thermal zone line: its number, type and passive trip point in tenths
// of a degree (hasTrip false for "none").
struct SoakZone {
    int number = 0;
    std::string type;
    bool hasTrip = false;
    long long tripTenths = 0;
};

// A cpufreq policy line.
struct SoakPolicy {
    int number = 0;
    std::string processors; // "0-3"
    long long topMHz = 0;
    long long limitMHz = 0; // 0 where the log says unknown
    std::string governor;
};

// What a variable column of the series holds.
enum class SoakColumn { cpu, policy, zone };

// A reading that could not be had ("-" in the log).
inline constexpr long long noReading = LLONG_MIN;

// One second of the series.  The variable columns (each processor's
// transforms, each policy's MHz, each zone's temperature in tenths of a
// degree) are in Soak::cells, row by row.
struct SoakRow {
    int second = 0;
    int phase = 0;      // index into soakformat::phaseNames
    int sizeK = 0;      // 0 outside the load
    int precision = -1; // -1 outside the load
    double mflops = 0;
    long long flags = noReading;
    unsigned long long wrong = 0;
    std::size_t line = 0;
};

// The summary lines, each where the log has it soundly.
struct SoakSummary {
    bool verdict = false; // a verdict line was read
    unsigned long long checked = 0;
    unsigned long long wrong = 0;
    // The first wrong result: second, processor, size and precision, and
    // the texts of its temperature and clock ("71.5", "1400" or "-").
    int wrongSecond = 0, wrongCpu = 0, wrongSizeK = 0, wrongPrecision = 0;
    std::string wrongCelsius, wrongMHz;
    bool stopped = false;
    std::string stoppedBy;
    int stoppedAt = 0, stoppedLoadRun = 0, stoppedLoadOf = 0;
    bool sustainedLine = false, sustainedValid = false;
    double sustained = 0; // per cent, as printed
    bool throttleLine = false;
    int throttleSecond = -1;                        // -1: none
    long long throttleMHz = 0, throttleFromMHz = 0; // 0 where the firmware told
    std::string throttleFirmware;
    bool tripLine = false;
    int tripSecond = -1; // -1: not reached
    double tripCelsius = 0, tripLimit = 0;
    int tripZone = 0;
    bool hottestLine = false, hottestValid = false;
    double hottestCelsius = 0;
    int hottestZone = 0, hottestSecond = 0;
    bool clockLine = false, clockValid = false;
    long long clockMin = 0, clockMax = 0, clockTop = 0;
    double topShare = 0;
    bool otherLine = false, otherValid = false;
    double offShare = 0;
    long long involuntary = 0;
    std::string stolen;             // "0.0" or "-"
    std::vector<std::string> lines; // each summary line read, in order, without its newline
};

struct Soak {
    int number = 0;       // among the runs found in the file, from 1
    std::size_t line = 0; // of its header line
    std::string startDate;
    std::string endDate; // "" without an end line
    std::string cpu;     // machineCpuName of the host text, or "unknown"
    std::string kernel;  // kernelLine, or "unknown"
    // The settings line.
    int loadSeconds = 0, idleSeconds = 0, coolSeconds = 0;
    std::string processors; // as the log gives them, "0-3,6"
    std::vector<int> cpus;
    std::vector<SoakTask> tasks;
    std::vector<SoakZone> zones;
    std::vector<SoakPolicy> policies;
    // The series: the variable columns' names ("cpu0", "policy0",
    // "zone0") and kinds, in the heading's order, and the rows.
    std::vector<std::string> columns;
    std::vector<SoakColumn> kinds;
    std::vector<SoakRow> rows;
    std::vector<long long> cells; // rows.size() * columns.size()
    SoakSummary summary;
    bool ended = false; // its end line was read
    // What was not sound in it and was left out, or where it was cut short,
    // each "line N: ...", as the notes on standard error say.
    std::vector<std::string> damage;

    long long cell(std::size_t row, std::size_t column) const
    {
        return cells[row * columns.size() + column];
    }
};

} // namespace fftlog
