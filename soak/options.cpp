#include "soak/options.hpp"

#include "blocked/blocked.hpp"
#include "harness/append.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sched.h>
#include <string>

namespace soak {

namespace {

constexpr char program[] = "soakbench";

// The one line of a wrong option.
int refuse(const std::string& what)
{
    std::fprintf(stderr, "%s: %s\n", program, what.c_str());
    return 2;
}

// "90", "90s", "10m", "2h": whole seconds, minutes or hours.
bool readTime(const std::string& text, long long& seconds)
{
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    if (digits == 0 || digits > 9 || text.size() > digits + 1)
        return false;
    const long long value = std::stoll(text.substr(0, digits));
    const char unit = digits < text.size() ? text[digits] : 's';
    const long long scale = unit == 's' ? 1 : unit == 'm' ? 60 : unit == 'h' ? 3600 : 0;
    seconds = value * scale;
    return scale != 0;
}

int timeOption(const char* name, const std::string& text, int lo, int hi, int& out)
{
    long long seconds = 0;
    if (!readTime(text, seconds))
        return refuse(std::string(name) + " " + text +
                      ": not a time (whole seconds, or with s, m or h: 90s, 10m, 2h)");
    if (seconds < lo || seconds > hi)
        return refuse(std::string(name) + " " + text + ": out of range (" + std::to_string(lo) +
                      " s to " + std::to_string(hi) + " s)");
    out = static_cast<int>(seconds);
    return -1;
}

// The comma-separated words of a list.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t comma; (comma = text.find(',', from)) != std::string::npos; from = comma + 1)
        out.push_back(text.substr(from, comma - from));
    out.push_back(text.substr(from));
    return out;
}

bool readNumber(const std::string& text, int& out)
{
    if (text.empty() || text.size() > 6 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    out = std::stoi(text);
    return true;
}

std::string allowedText(const cpu_set_t& allowed)
{
    int cpus[CPU_SETSIZE];
    int count = 0;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &allowed))
            cpus[count++] = c;
    char text[512];
    formatCpus(cpus, count, text, sizeof text);
    return text;
}

int cpuOption(const std::string& text, const cpu_set_t& allowed, Settings& s)
{
    bool chosen[CPU_SETSIZE] = {};
    for (const std::string& w : words(text)) {
        const std::size_t dash = w.find('-');
        int lo = 0, hi = 0;
        if (!readNumber(w.substr(0, dash), lo) ||
            !readNumber(dash == std::string::npos ? w : w.substr(dash + 1), hi) || hi < lo)
            return refuse("--cpus " + text + ": not a list of processors (0-3,6)");
        for (int c = lo; c <= hi; ++c) {
            if (c >= CPU_SETSIZE || !CPU_ISSET(c, &allowed))
                return refuse("--cpus " + text + ": processor " + std::to_string(c) +
                              " is not one this program may use (" + allowedText(allowed) + ")");
            chosen[c] = true;
        }
    }
    s.cpuCount = 0;
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (!chosen[c])
            continue;
        if (s.cpuCount == maxWorkers)
            return refuse("--cpus " + text + ": more than " + std::to_string(maxWorkers) +
                          " processors");
        s.cpus[s.cpuCount++] = c;
    }
    return -1;
}

int sizeOption(const std::string& sizes, const std::string& precisions, Settings& s)
{
    bool size[logformat::sizeCount] = {}, precision[logformat::precisions] = {};
    for (std::string w : words(sizes)) {
        if (!w.empty() && (w.back() == 'K' || w.back() == 'k'))
            w.pop_back();
        int k = 0, row = 0;
        while (row < logformat::sizeCount && !(readNumber(w, k) && k == logformat::sizeK(row)))
            ++row;
        if (row == logformat::sizeCount)
            return refuse("--sizes " + sizes +
                          ": unknown size (the sizes are 1K, 2K, 4K ... 1024K)");
        size[row] = true;
    }
    for (const std::string& w : words(precisions)) {
        const int p = w == "SP" || w == "sp" ? 0 : w == "DP" || w == "dp" ? 1 : -1;
        if (p < 0)
            return refuse("--precisions " + precisions + ": unknown precision (SP, DP)");
        precision[p] = true;
    }
    s.taskCount = 0;
    for (int row = 0; row < logformat::sizeCount; ++row)
        for (int p = 0; p < logformat::precisions; ++p)
            if (size[row] && precision[p])
                s.tasks[s.taskCount++] = {logformat::rowP(row), p};
    return -1;
}

#ifdef SOAKBENCH_TEST_SEAM
int plantOption(const std::string& text, Settings& s)
{
    const std::vector<std::string> w = words(text);
    if (text.empty())
        return -1;
    if (w.size() != 3 || !readNumber(w[0], s.plant.cpu) || !readNumber(w[1], s.plant.second) ||
        !readNumber(w[2], s.plant.count))
        return refuse("--plant " + text + ": not CPU,SECOND,COUNT");
    return -1;
}
#endif

std::string memoryText(const Settings& s)
{
    const auto mib = [](std::size_t bytes) {
        return std::to_string((bytes + (1 << 20) - 1) >> 20);
    };
    Settings inCache = s;
    inCache.taskCount = 0;
    for (int t = 0; t < s.taskCount; ++t)
        if (s.tasks[t].p == inCacheP)
            inCache.tasks[inCache.taskCount++] = s.tasks[t];
    return "Memory: " + mib(workerBytes(s)) + " MiB for each processor and " + mib(sharedBytes(s)) +
           " MiB shared with the default sizes, " + mib(neededBytes(s)) + " MiB on the " +
           std::to_string(s.cpuCount) + " processors this program may use; " +
           std::to_string(1 << (inCacheP - 10)) + "K alone needs " + mib(workerBytes(inCache)) +
           " MiB a processor. The soak is refused where the machine has less memory available "
           "(MemAvailable).";
}

} // namespace

int readOptions(int argc, const char* const* argv, Settings& s)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return refuse(std::string("cannot read the processors this program may use: ") +
                      std::strerror(errno));
    std::string duration = "10m", idleText = "1m", coolText = "1m", cpus = allowedText(allowed);
    std::string sizes = std::to_string(1 << (inCacheP - 10)) + "K,1024K", precisions = "SP,DP",
                plant;
    Settings defaults;
    if (cpuOption(cpus, allowed, defaults) >= 0 || sizeOption(sizes, precisions, defaults) >= 0)
        return 2;
    CLI::App app{"Loads every chosen processor with the blocked FFT for minutes on end, checks "
                 "every result to the bit, and logs the clocks, temperatures and throttling of "
                 "every second to FFT-soak.txt."};
    app.add_option("-d,--duration", duration, "How long to load: 90s, 10m, 2h")
        ->capture_default_str();
    app.add_option("-c,--cpus", cpus, "The processors to load, one worker each: 0-3,6")
        ->capture_default_str();
    app.add_option("--idle", idleText, "Watching before the load")->capture_default_str();
    app.add_option("--cooldown", coolText, "Watching after the load")->capture_default_str();
    app.add_option("-s,--sizes", sizes, "Sizes in K points, 1K to 1024K")->capture_default_str();
    app.add_option("-p,--precisions", precisions, "SP, DP or both")->capture_default_str();
#ifdef SOAKBENCH_TEST_SEAM
    app.add_option("--plant", plant, "Test build: CPU,SECOND,COUNT results with a bit flipped");
#endif
    app.footer(memoryText(defaults));
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e) == 0 ? 0 : 2;
    } catch (const CLI::ParseError& e) {
        return refuse(e.what());
    }
    int status = -1;
    if ((status = timeOption("--duration", duration, 1, maxLoadSeconds, s.loadSeconds)) >= 0 ||
        (status = timeOption("--idle", idleText, 0, maxPhaseSeconds, s.idleSeconds)) >= 0 ||
        (status = timeOption("--cooldown", coolText, 0, maxPhaseSeconds, s.coolSeconds)) >= 0 ||
        (status = cpuOption(cpus, allowed, s)) >= 0 ||
        (status = sizeOption(sizes, precisions, s)) >= 0)
        return status;
#ifdef SOAKBENCH_TEST_SEAM
    if ((status = plantOption(plant, s)) >= 0)
        return status;
#endif
    return -1;
}

namespace {

constexpr std::size_t mib = std::size_t{1} << 20;
// A region as the kernel backs it: in huge pages (2 MiB) where it can.
std::size_t backed(std::size_t bytes) { return (bytes + 2 * mib - 1) / (2 * mib) * (2 * mib); }

} // namespace

std::size_t workerBytes(const Settings& s)
{
    std::size_t largest = 0;
    for (int t = 0; t < s.taskCount; ++t) {
        const std::size_t sample = s.tasks[t].precision == 0 ? 8 : 16;
        largest = std::max(largest, (std::size_t{1} << s.tasks[t].p) * sample);
    }
    // The data region is backed whole before the load; the source region and
    // the full table as the largest task fills them; the block table, the
    // bit-reversal table and the program's own pages.
    return blocked::dataBytes + backed(largest) + backed(largest / 2) + 3 * backed(1) + mib;
}

std::size_t sharedBytes(const Settings& s)
{
    std::size_t bytes = 0;
    for (int precision = 0; precision < logformat::precisions; ++precision) {
        int maxP = 0;
        for (int t = 0; t < s.taskCount; ++t)
            if (s.tasks[t].precision == precision)
                maxP = std::max(maxP, s.tasks[t].p);
        if (maxP > 0)
            bytes += (std::size_t{1} << maxP) / 2 * (precision == 0 ? 8 : 16);
    }
    return bytes;
}

void formatCpus(const int* cpus, int count, char* out, std::size_t size)
{
    std::size_t used = 0;
    out[0] = '\0';
    for (int i = 0; i < count;) {
        int j = i;
        while (j + 1 < count && cpus[j + 1] == cpus[j] + 1)
            ++j;
        harness::append(out, size, used, i == 0 ? "%d" : ",%d", cpus[i]);
        if (j > i)
            harness::append(out, size, used, "-%d", cpus[j]);
        i = j + 1;
    }
}

void formatTasks(const Task* tasks, int count, char* out, std::size_t size)
{
    std::size_t used = 0;
    out[0] = '\0';
    for (int t = 0; t < count; ++t)
        harness::append(out, size, used, t == 0 ? "%dK %s" : ", %dK %s", 1 << (tasks[t].p - 10),
                        logformat::precisionName(tasks[t].precision));
}

} // namespace soak
