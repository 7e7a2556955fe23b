// The snapshots of the machine's conditions in one sweep, taken and judged
// through the harness's calls in the sweep's order (harness/conditions.hpp):
//   run::snapshots            the machine itself
//   run::snapshots/16_zones   the machine's /proc, with a laptop's 16 thermal
//                             zones, a cpufreq policy and the list of the
//                             processors online made as small files (so the
//                             clock is measured against the policy's claim,
//                             and each processor's capacity and top clock
//                             are looked for)
// A machine with many zones is where the snapshots cost most.  The made
// tree lies in a folder under /tmp, made before the case and removed after
// it.
#include "bench/cases.hpp"
#include "bench/clock.hpp"
#include "harness/conditions.hpp"
#include "support/logformat.hpp"
#include "tests/kit/fakeboard.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace bench {

namespace {

// The zones of a laptop as its kernel lists them: the ACPI and platform
// sensors, the package sensor (whose two passive trips the kernel leaves
// at 0, which is none), the wireless card, the chipset.
struct MadeZone {
    const char* type;
    int tripMilli; // a passive trip point, or 0 for a critical one only
};
constexpr MadeZone laptopZones[] = {
    {"acpitz", 0},       {"INT3400 Thermal", 0},
    {"SEN1", 0},         {"SEN2", 0},
    {"SEN3", 0},         {"SEN4", 0},
    {"SEN5", 0},         {"TCPU", 100000},
    {"TCPU_PCI", 0},     {"B0D4", 0},
    {"iwlwifi_1", 0},    {"pch_cannonlake", 0},
    {"TSKN", 0},         {"TMEM", 0},
    {"x86_pkg_temp", 0}, {"NGFF", 0},
};
static_assert(std::size(laptopZones) == 16);

// The made tree where `make` asks for it, removed when the case ends.
class LaptopTree {
public:
    explicit LaptopTree(bool make)
    {
        char name[] = "/tmp/kernels-bench-XXXXXX";
        if (!make || mkdtemp(name) == nullptr)
            return;
        root_ = name;
        const testing_support::FakeBoard board(root_);
        board.clock("powersave", 4200000, 4700000, 4700000);
        board.put(std::string(testing_support::policyDir) + "stats/time_in_state",
                  "400000 9000\n800000 100\n1200000 80\n1600000 70\n2000000 60\n"
                  "2400000 50\n2800000 40\n3200000 30\n3600000 20\n4000000 10\n");
        const long cpus = sysconf(_SC_NPROCESSORS_CONF);
        board.online(cpus > 1 ? "0-" + std::to_string(cpus - 1) : "0");
        for (int z = 0; z < static_cast<int>(std::size(laptopZones)); ++z)
            board.zone(z, laptopZones[z].type, 45000 + 1000 * z, laptopZones[z].tripMilli);
        std::error_code ignored;
        std::filesystem::create_directory_symlink("/proc", board.path("proc"), ignored);
    }
    ~LaptopTree()
    {
        std::error_code ignored;
        if (!root_.empty())
            std::filesystem::remove_all(root_, ignored);
    }
    LaptopTree(const LaptopTree&) = delete;
    LaptopTree& operator=(const LaptopTree&) = delete;
    const std::string& root() const { return root_; }

private:
    std::string root_;
};

// The snapshots of one sweep under root, as the sweep takes them.
void oneSweepOfSnapshots(const char* root)
{
    harness::conditionsBeforeSweep(root);
    for (int r = 0; r < logformat::sizeCount; ++r)
        for (int precision = 0; precision < logformat::precisions; ++precision) {
            harness::conditionsBeforeTables(r, precision);
            harness::conditionsAfterPasses();
        }
    harness::conditionsAfterSweep();
}

void snapshotsCase(benchmark::State& state, bool madeZones)
{
    const LaptopTree tree(madeZones);
    if (madeZones && tree.root().empty()) {
        state.SkipWithError("cannot make the tree of zones under /tmp");
        return;
    }
    const char* root = madeZones ? tree.root().c_str() : "";
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        oneSweepOfSnapshots(root);
        state.SetIterationTime(seconds(t0, Clock::now()));
    }
}

} // namespace

void registerSnapshots()
{
    for (const bool madeZones : {false, true})
        benchmark::RegisterBenchmark(madeZones ? "run::snapshots/16_zones" : "run::snapshots",
                                     snapshotsCase, madeZones)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
}

} // namespace bench
