// Kernel benchmark: every transform of both programs at every size of the
// grid (support/logformat.hpp) it serves, in both precisions, beside FFTW 3,
// and the untimed work of a whole run.  Each family of cases lives in its
// own file, listed here in the order of the report:
//
//   bench/kernels.cpp    reference::fft.., blocked::fft..2, blocked::fft..
//                        the programs' kernels
//   bench/fftw.cpp       fftw_simd::.., fftw_nosimd::..   FFTW at every size
//   bench/sweeps.cpp     run::basebench, run::blockbench, .../conditions
//                        one whole sweep, where its wall time goes
//   bench/snapshots.cpp  run::snapshots, run::snapshots/16_zones
//                        the snapshots of the machine's conditions of a sweep
//   bench/machine.cpp    machine::stores                   stores a cycle (x86-64)
//
// What a transform case shares (the test signal before every timed call,
// the check of its spectrum, its counters) is in bench/transform_case.hpp,
// the core clock estimate in bench/clock.hpp, and the report with its
// closing summary of the ratios between the kernels in bench/summary.hpp.
#include "bench/cases.hpp"
#include "bench/summary.hpp"
#include "blocked/blocked.hpp"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    const bool color = bench::wantColor(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::addFftwContext();
    // As blockbench does before its first pass.
    blocked::setupArena();
    blocked::prefaultArena();
    bench::registerKernels<float>();
    bench::registerFftw<float>();
    bench::registerKernels<double>();
    bench::registerFftw<double>();
    bench::registerSweeps();
    bench::registerSnapshots();
    bench::registerMachine();
    bench::SummaryReporter reporter(color);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
