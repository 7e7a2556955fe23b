// The limit that bounds a scalar butterfly on x86-64: how many stores of a
// floating-point register (vmovss, as the kernels' stores compile) and, for
// comparison, of an integer register the core retires per cycle.  A
// butterfly stores four values, so cycles per store x 4 is the floor of its
// cycles per butterfly.
//   machine::stores/float_register, .../integer_register   (x86-64 only)
#include "bench/cases.hpp"
#include "bench/clock.hpp"

#include <benchmark/benchmark.h>

namespace bench {

#if defined(__x86_64__)
namespace {

alignas(4096) unsigned char storeTarget[8192];

// 8 stores at p, from the float registers or from integer ones.
inline void eightStores(unsigned char* p, bool fromFloatRegister)
{
    if (fromFloatRegister)
        asm volatile("vmovss %%xmm0, (%0)\n\tvmovss %%xmm1, 4(%0)\n\t"
                     "vmovss %%xmm2, 8(%0)\n\tvmovss %%xmm3, 12(%0)\n\t"
                     "vmovss %%xmm4, 16(%0)\n\tvmovss %%xmm5, 20(%0)\n\t"
                     "vmovss %%xmm6, 24(%0)\n\tvmovss %%xmm7, 28(%0)"
                     :
                     : "r"(p)
                     : "memory");
    else
        asm volatile("movl %%eax, (%0)\n\tmovl %%ecx, 4(%0)\n\t"
                     "movl %%edx, 8(%0)\n\tmovl %%esi, 12(%0)\n\t"
                     "movl %%eax, 16(%0)\n\tmovl %%ecx, 20(%0)\n\t"
                     "movl %%edx, 24(%0)\n\tmovl %%esi, 28(%0)"
                     :
                     : "r"(p)
                     : "memory");
}

void storesCase(benchmark::State& state, bool fromFloatRegister)
{
    constexpr int rounds = 4096; // 8 stores each, within one 4 KiB page
    const double ghzBefore = caseGHz();
    double total = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        for (int r = 0; r < rounds; ++r)
            eightStores(storeTarget + (r * 64) % 4096, fromFloatRegister);
        const double s = seconds(t0, Clock::now());
        state.SetIterationTime(s);
        total += s;
    }
    const double ghz = 0.5 * (ghzBefore + caseGHz());
    const double nsPerStore = total * 1e9 / (static_cast<double>(state.iterations()) * rounds * 8);
    state.counters["ns/store"] = nsPerStore;
    if (ghz > 0) {
        state.counters["cyc/store"] = nsPerStore * ghz;
        state.counters["GHz"] = ghz;
    }
}

} // namespace

void registerMachine()
{
    for (const bool fromFloat : {true, false})
        benchmark::RegisterBenchmark(fromFloat ? "machine::stores/float_register"
                                               : "machine::stores/integer_register",
                                     storesCase, fromFloat)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
}
#else
void registerMachine() {}
#endif

} // namespace bench
