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
        put(std::string(policyDir) + "scaling_governor", governor + "\n");
        put(std::string(policyDir) + "scaling_cur_freq", std::to_string(curKHz) + "\n");
        put(std::string(policyDir) + "cpuinfo_max_freq", std::to_string(topKHz) + "\n");
        put(std::string(policyDir) + "scaling_max_freq", std::to_string(limitKHz) + "\n");
        const long cpus = sysconf(_SC_NPROCESSORS_CONF);
        for (long cpu = 0; cpu < (cpus > 0 ? cpus : 1); ++cpu) {
            const std::string dir = path("sys/devices/system/cpu/cpu" + std::to_string(cpu));
            std::error_code ignored;
            std::filesystem::create_directories(dir, ignored);
            std::filesystem::create_symlink("../cpufreq/policy0", dir + "/cpufreq", ignored);
        }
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
