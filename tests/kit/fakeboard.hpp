// A board's condition files made as small files under a root folder: the
// cpufreq policy of every processor, thermal zones, the firmware's
// get_throttled and /proc/stat, laid out as Linux lays them out under /sys
// and /proc.  The reading code is handed the root; the end-to-end cases
// bind-mount root/sys over /sys.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace testing_support {

inline constexpr char policyDir[] = "sys/devices/system/cpu/cpufreq/policy0/";
inline std::string policyFolder(int policy)
{
    return "sys/devices/system/cpu/cpufreq/policy" + std::to_string(policy) + "/";
}
inline constexpr char throttledPath[] = "sys/devices/platform/soc/soc:firmware/get_throttled";
inline constexpr char statPath[] = "proc/stat";
inline std::string zoneDir(int zone)
{
    return "sys/class/thermal/thermal_zone" + std::to_string(zone) + "/";
}

class FakeBoard {
public:
    explicit FakeBoard(std::string root) : root_(std::move(root)) {}
    const std::string& root() const { return root_; }
    std::string path(const std::string& relative) const { return root_ + "/" + relative; }

    // Writes the file (and the folders above it).
    void put(const std::string& relative, const std::string& content) const
    {
        const std::filesystem::path p = path(relative);
        std::error_code ignored;
        std::filesystem::create_directories(p.parent_path(), ignored);
        std::ofstream(p, std::ios::binary) << content;
    }

    // One policy for every processor, each processor's cpufreq folder a link
    // to it, as on a board whose cores share one clock.
    void clock(const std::string& governor, long curKHz, long topKHz, long limitKHz) const
    {
        policy(0, governor, curKHz, topKHz, limitKHz);
        const long cpus = sysconf(_SC_NPROCESSORS_CONF);
        for (long cpu = 0; cpu < (cpus > 0 ? cpus : 1); ++cpu)
            processorOn(static_cast<int>(cpu), 0);
    }

    // The clock files of cpufreq policy `number` (policyDir is policy 0's).
    void policy(int number, const std::string& governor, long curKHz, long topKHz,
                long limitKHz) const
    {
        const std::string dir = policyFolder(number);
        put(dir + "scaling_governor", governor + "\n");
        put(dir + "scaling_cur_freq", std::to_string(curKHz) + "\n");
        put(dir + "cpuinfo_max_freq", std::to_string(topKHz) + "\n");
        put(dir + "scaling_max_freq", std::to_string(limitKHz) + "\n");
    }

    // The processor's cpufreq folder, a link to the policy (made anew).
    void processorOn(int cpu, int policyNumber) const
    {
        const std::string dir = path("sys/devices/system/cpu/cpu" + std::to_string(cpu));
        std::error_code ignored;
        std::filesystem::create_directories(dir, ignored);
        std::filesystem::remove(dir + "/cpufreq", ignored);
        std::filesystem::create_symlink("../cpufreq/policy" + std::to_string(policyNumber),
                                        dir + "/cpufreq", ignored);
    }

    // A zone with its temperature and, where tripMilli is not 0, a passive
    // trip point (after a critical one, as boards list them).
    void zone(int index, const std::string& type, int milli, int tripMilli) const
    {
        const std::string dir = zoneDir(index);
        put(dir + "type", type + "\n");
        put(dir + "temp", std::to_string(milli) + "\n");
        put(dir + "trip_point_0_type", "critical\n");
        put(dir + "trip_point_0_temp", "110000\n");
        if (tripMilli != 0) {
            put(dir + "trip_point_1_type", "passive\n");
            put(dir + "trip_point_1_temp", std::to_string(tripMilli) + "\n");
        }
    }

    void throttled(const std::string& hex) const { put(throttledPath, hex + "\n"); }

private:
    std::string root_;
};

} // namespace testing_support
