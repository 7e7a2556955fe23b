// soakbench's options, read with CLI11 before any work, and what they ask
// of the machine.
#pragma once

#include "soak/summary.hpp"
#include "soak/tables.hpp"
#include "soak/worker.hpp"

#include <cstddef>

namespace soak {

inline constexpr int maxLoadSeconds = 7 * 24 * 3600;
inline constexpr int maxPhaseSeconds = 3600; // idle and cool-down
// The in-cache size of the default load: 4K points, 80 KiB of arrays in
// single and 160 KiB in double precision, within a core's L2 cache.
inline constexpr int inCacheP = 12;

struct Settings {
    int loadSeconds = 600;
    int idleSeconds = 60;
    int coolSeconds = 60;
    int cpuCount = 0;
    int cpus[maxWorkers] = {};
    int taskCount = 0;
    Task tasks[maxTasks] = {};
    Plant plant; // set only by a test build's --plant
};

// Reads the options into settings (the processors default to every one the
// program may use).  Returns -1 where the soak is to run, 0 after --help,
// or 2 after one line on stderr that names what is wrong.
int readOptions(int argc, const char* const* argv, Settings& settings);

// The memory a soak needs: each worker's arena as its tasks touch it, and
// the twiddle tables the workers share.
std::size_t workerBytes(const Settings& settings);
std::size_t sharedBytes(const Settings& settings);
inline std::size_t neededBytes(const Settings& settings)
{
    return sharedBytes(settings) +
           workerBytes(settings) * static_cast<std::size_t>(settings.cpuCount);
}

// "0-3,6": the processors as ranges, into out (cut to fit).
void formatCpus(const int* cpus, int count, char* out, std::size_t size);
// "4K SP, 4K DP, 1024K SP": the tasks.
void formatTasks(const Task* tasks, int count, char* out, std::size_t size);

} // namespace soak
