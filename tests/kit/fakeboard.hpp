// A board's condition files made as small files under a root folder: the
// cpufreq policy of every processor, thermal zones, the firmware's
// get_throttled, /proc/stat, and the processors' kinds (/proc/cpuinfo, the
// online list, cpu_capacity), laid out as Linux lays them out under /sys
// and /proc.  The reading code is handed the root; the end-to-end cases
// bind-mount root/sys over /sys.
#pragma once

#include <cstdio>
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
inline constexpr char cpuinfoPath[] = "proc/cpuinfo";
inline constexpr char onlinePath[] = "sys/devices/system/cpu/online";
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

    // The processors online, as the kernel lists them ("0-7").
    void online(const std::string& list) const { put(onlinePath, list + "\n"); }

    void capacity(int cpu, long value) const
    {
        put("sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpu_capacity",
            std::to_string(value) + "\n");
    }

    void cpuinfo(const std::string& text) const { put(cpuinfoPath, text); }

    // A /proc/cpuinfo of the architecture this test is built for, which the
    // conditions take for no emulator's.
    void nativeCpuinfo() const
    {
#if defined(__arm__) || defined(__aarch64__)
        cpuinfo(armProcessor(0, 0x41, 0xc07));
#else
        cpuinfo("processor\t: 0\nvendor_id\t: AuthenticAMD\nmodel name\t: AMD EPYC\n\n");
#endif
    }

    // A board of two kinds of core, as an Exynos 5422 is: processors 0 ...
    // split - 1 little (Cortex-A7, capacity 446, cpufreq policy0 at most
    // 1400 MHz), split ... count - 1 big (Cortex-A15, capacity 1024, policy
    // `split` at most 2000 MHz), each named in /proc/cpuinfo by its part.
    void twoKinds(int count, int split) const
    {
        std::string text;
        for (int cpu = 0; cpu < count; ++cpu) {
            const bool big = cpu >= split;
            text += armProcessor(cpu, 0x41, big ? 0xc0f : 0xc07);
            capacity(cpu, big ? 1024 : 446);
            processorOn(cpu, big ? split : 0);
        }
        cpuinfo(text + "Hardware\t: Samsung EXYNOS (Flattened Device Tree)\n");
        policy(0, "performance", 1400000, 1400000, 1400000);
        policy(split, "performance", 2000000, 2000000, 2000000);
        online(count > 1 ? "0-" + std::to_string(count - 1) : "0");
    }

    // A processor's section of /proc/cpuinfo as a 32-bit ARM kernel writes
    // it, with its implementer and part.
    static std::string armProcessor(int cpu, unsigned implementer, unsigned part)
    {
        char text[320];
        std::snprintf(text, sizeof text,
                      "processor\t: %d\nmodel name\t: ARMv7 Processor rev 3 (v7l)\n"
                      "BogoMIPS\t: 48.00\nFeatures\t: half thumb fastmult vfp edsp neon vfpv3 tls "
                      "vfpv4 idiva idivt vfpd32 lpae\nCPU implementer\t: 0x%02x\n"
                      "CPU architecture: 7\nCPU variant\t: 0x0\nCPU part\t: 0x%03x\n"
                      "CPU revision\t: 3\n\n",
                      cpu, implementer, part);
        return text;
    }

private:
    std::string root_;
};

} // namespace testing_support
