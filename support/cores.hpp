// The kinds of core of a machine, where Linux tells them apart, and whether
// its /proc/cpuinfo describes the program's own architecture.
//
// A processor's kind comes from the first of these that tells more than
// one kind apart on the machine, and that every online processor has:
//   its "CPU implementer" and "CPU part" in /proc/cpuinfo (an ARM core,
//       named as in support/armcores.hpp: "Cortex-A7", "Cortex-A15");
//   Intel's two kinds, /sys/devices/cpu_core/cpus and cpu_atom/cpus
//       ("P-core", "E-core");
//   its cpu_capacity under /sys/devices/system/cpu/cpuN/ ("capacity 446");
//   the top clock of its cpufreq policy, cpuinfo_max_freq ("top 1800 MHz").
// The two figures make one kind of all values within kindSpread of the
// kind's smallest: a desktop's favoured cores, a few per cent apart, are no
// kind of their own; the clusters of a board of big and little cores lie
// 20 % and more apart.
//
// Everything is read under a root folder ("" for the machine itself; a test
// names a fake tree), once, before the sweep.  All storage is static or the
// caller's.
#pragma once

#include <cstddef>

namespace support {

inline constexpr int maxCpus = 256;      // processors 0 ... 255; a higher one has no kind
inline constexpr int maxKinds = 8;       // more kinds than this: not told apart
inline constexpr int kindNameSize = 32;  // "implementer 0x41 part 0xd99", with its zero
inline constexpr double kindSpread = 0.10;
// The most of /proc/cpuinfo read, whole where it names the processors'
// parts: 250 to 400 bytes a processor on ARM, so 160 processors or more;
// the processors of a longer text that lie beyond it are not known by
// their part.  A text that names none (x86: 1.4 KiB a processor) is read
// no further than its first read gives, enough to tell its architecture.
inline constexpr std::size_t cpuinfoSize = 64 * 1024;

struct Cores {
    int processors;              // online processors (/sys/devices/system/cpu/online)
    bool online[maxCpus];
    int kinds;                   // kinds told apart: 0 (none tells), 1 or more
    signed char kindOf[maxCpus]; // each processor's kind, -1 where not known
    int members[maxKinds];       // processors of each kind
    char name[maxKinds][kindNameSize];
    bool native; // /proc/cpuinfo describes the architecture the program is built for
};

// Reads the kinds under root.
void readCores(const char* root, Cores& cores);

// The kind of processor `cpu` (sched_getcpu), or -1 where not known.
inline int kindOf(const Cores& cores, int cpu)
{
    return cpu >= 0 && cpu < maxCpus ? cores.kindOf[cpu] : -1;
}

// Whether a cpuinfo text describes the architecture that this program is
// built for: x86-64 kernels list a "vendor_id" line, ARM kernels (32 or
// 64 bits) a "CPU implementer" line.  An emulator that runs the program on
// another architecture (qemu-user) shows its own machine's text.  False on
// other architectures.
bool describesThisArchitecture(const char* cpuinfo);

} // namespace support
