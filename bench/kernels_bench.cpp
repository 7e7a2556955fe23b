// Kernel benchmark: every transform of both programs at every size of the
// grid (support/logformat.hpp) it serves, in both precisions, beside FFTW 3,
// and the untimed work of a whole run.
//
//   reference::fftSP / fftDP      every size    (basebench)
//   blocked::fftSP2 / fftDP2      up to 8K      (blockbench, small sizes)
//   blocked::fftSP / fftDP        from 16K      (blockbench, blocked sizes)
//   fftw_simd::SP / DP            every size    FFTW_MEASURE, in place
//   fftw_nosimd::SP / DP          every size    the same with FFTW_NO_SIMD
//   run::basebench, run::blockbench             one whole sweep (harness::runIt),
//                                               no machine files to read
//   run::basebench/conditions, .../conditions   the same with the machine's
//                                               conditions read where the
//                                               sweep reads them
//   run::snapshots                              the snapshots of one sweep
//   machine::stores                             stores a cycle (x86-64)
//
// Every case is prepared the way the sweep prepares a pass: the program's
// own set-up and table hooks (harness::Program) build the tables for the
// size, and the sweep's test signal (n/16 turns)
// is written into the input array before every timed call, so the reference
// transform and FFTW, which work in place, always transform the same input
// and find it freshly written in the cache, as in the programs.  Only the
// call itself lies between the two clock readings (manual timing).
//
// Counters of a kernel case:
//   ns/bfly   nanoseconds per butterfly, n/2 log2 n butterflies a call
//   cyc/bfly  the same in core clock cycles, from the clock estimate below
//   GHz       that clock estimate, taken right before and after the case
//   MFLOPS    5 n log2 n / microseconds, the usual convention for FFTs
//   bytes     bytes the call reads or writes (arrays and tables), its
//             footprint in the caches
//
// Where the processor is x86-64 the core clock is estimated from chains of
// dependent integer adds (one cycle each), before and after every case, as
// the clock of a shared or virtual machine moves with the load of the other
// cores; cycles per butterfly are then a derived figure, not a counter
// reading.  At the end a summary gives the ratios between the kernels, taken
// from the medians when the run has repetitions.
#include "blocked/blocked.hpp"
#include "harness/conditions.hpp"
#include "harness/harness.hpp"
#include "programs/basebench.hpp"
#include "programs/blockbench.hpp"
#include "reference/reference.hpp"
#include "support/logformat.hpp"

#include <benchmark/benchmark.h>

#if defined(FFTBENCH_HAVE_FFTW)
#include <fftw3.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

using support::Complex;
using Clock = std::chrono::steady_clock;

using logformat::firstP;
using logformat::lastP;
constexpr int lastSmallP = blocked::blockP; // blockbench's small-size kernel up to 8K

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// ---------------------------------------------------------------------------
// Core clock estimate

#if defined(__x86_64__)
// Seconds for `rounds` x 1000 dependent adds: 1000 cycles a round.
double addChainSeconds(int rounds)
{
    std::uint64_t x = 0;
    const Clock::time_point t0 = Clock::now();
    for (int r = 0; r < rounds; ++r)
        asm volatile(".rept 1000\n\taddq $1, %0\n\t.endr" : "+r"(x));
    const Clock::time_point t1 = Clock::now();
    benchmark::DoNotOptimize(x);
    return seconds(t0, t1);
}

// The fastest of a few chains of `rounds` thousand cycles after a warm-up,
// so that a chain interrupted by the scheduler does not count.  0: unknown.
double estimateCoreGHz(int rounds, int tries)
{
    addChainSeconds(rounds);
    double best = 1e9;
    for (int k = 0; k < tries; ++k)
        best = std::min(best, addChainSeconds(rounds));
    return static_cast<double>(rounds) * 1000.0 / best * 1e-9;
}
#else
double estimateCoreGHz(int, int) { return 0; }
#endif

// About 10 ms of chains: short beside a case, long beside a time slice.
double caseGHz() { return estimateCoreGHz(2000, 4); }

// ---------------------------------------------------------------------------
// The precisions: test signal, arrays, and a check that the result is the
// spectrum of the test signal.

template <class Real> void signal(int n)
{
    harness::ops<Real>::createRealData(n, harness::signalCycles(n));
}

// Binds the arrays of one precision; the other's stay unbound.
template <class Real> void bind(Complex<Real>* input, Complex<Real>* result)
{
    if constexpr (sizeof(Real) == sizeof(float))
        harness::bindArrays({input, result}, {nullptr, nullptr});
    else
        harness::bindArrays({nullptr, nullptr}, {input, result});
}

// The spectrum of the test signal is `peak` at its bin and 0 elsewhere; a
// case whose result is far from it reports an error instead of a time.  The
// margin is wide: in single precision the signal's own angles are rounded
// to a few hundredths of a radian at 1024K points.
template <class Real> bool spectrumOk(const Complex<Real>* x, int n, double peak)
{
    const double tolerance = 0.05 * peak;
    const Complex<Real>& s = x[harness::toneBin(n)];
    const Complex<Real>& z = x[0];
    return std::fabs(static_cast<double>(s.re) - peak) < tolerance &&
           std::fabs(static_cast<double>(s.im)) < tolerance &&
           std::fabs(static_cast<double>(z.re)) < tolerance &&
           std::fabs(static_cast<double>(z.im)) < tolerance;
}

double butterflies(int p, int n) { return 0.5 * n * p; }

void setCounters(benchmark::State& state, int p, int n, double totalSeconds, double bytes,
                 double ghz)
{
    const double calls = static_cast<double>(state.iterations());
    const double nsPerButterfly = totalSeconds * 1e9 / (calls * butterflies(p, n));
    state.counters["ns/bfly"] = nsPerButterfly;
    if (ghz > 0) {
        state.counters["cyc/bfly"] = nsPerButterfly * ghz;
        state.counters["GHz"] = ghz;
    }
    state.counters["MFLOPS"] = 5.0 * n * p / (totalSeconds * 1e6 / calls);
    state.counters["bytes"] =
        benchmark::Counter(bytes, benchmark::Counter::kDefaults, benchmark::Counter::OneK::kIs1024);
}

// ---------------------------------------------------------------------------
// The kernels of both programs

enum class Kind { reference, blockedSmall, blockedLarge };

template <class Real> void kernelCase(benchmark::State& state, Kind kind, int p)
{
    using R = reference::ops<Real>;
    using B = blocked::ops<Real>;
    const int n = 1 << p;
    const double sample = sizeof(Complex<Real>);
    // The program's own set-up and tables, in its sweep's order: at a size
    // the single-precision tables come first (basebench builds the
    // bit-reversal table there).
    const harness::Program& program =
        kind == Kind::reference ? programs::basebench : programs::blockbench;
    program.setup();
    program.prepareSP(p, n);
    if constexpr (harness::ops<Real>::precision == 1)
        program.prepareDP(p, n);
    void (*transform)(int, int) = nullptr;
    const Complex<Real>* result = nullptr;
    double bytes = 0;
    switch (kind) {
    case Kind::reference:
        // In place: the signal goes into the data array itself.
        transform = R::fft;
        result = R::data();
        bytes = n * sample + n * 4.0 + n / 2 * sample; // data, table, twiddles
        break;
    case Kind::blockedSmall:
        transform = B::fft2;
        result = B::data();
        bytes = 2 * n * sample + n * 4.0 + n / 2 * sample; // source, data, tables
        break;
    case Kind::blockedLarge:
        transform = B::fft;
        result = B::data();
        // source, data, one block's bit-reversal table and twiddles, full twiddles
        bytes = 2 * n * sample + blocked::blockPoints * 4.0 + blocked::blockPoints / 2 * sample +
                n / 2 * sample;
        break;
    }

    const double ghzBefore = caseGHz();
    double total = 0;
    for (auto _ : state) {
        signal<Real>(n);
        const Clock::time_point t0 = Clock::now();
        transform(p, n);
        const Clock::time_point t1 = Clock::now();
        const double s = seconds(t0, t1);
        state.SetIterationTime(s);
        total += s;
    }
    if (!spectrumOk(result, n, 1.0)) {
        state.SkipWithError("wrong spectrum");
        return;
    }
    setCounters(state, p, n, total, bytes, 0.5 * (ghzBefore + caseGHz()));
}

// ---------------------------------------------------------------------------
// FFTW 3: the same sizes, complex, forward, in place, FFTW_MEASURE plans,
// with and without SIMD.  Its arrays are static like the programs' own.

#if defined(FFTBENCH_HAVE_FFTW)
alignas(64) Complex<float> fftwDataSP[1 << lastP];
alignas(64) Complex<double> fftwDataDP[1 << lastP];

template <class Real> struct Fftw;

template <> struct Fftw<float> {
    static Complex<float>* data() { return fftwDataSP; }
    static void* plan(int n, unsigned flags)
    {
        fftwf_complex* x = reinterpret_cast<fftwf_complex*>(fftwDataSP);
        return fftwf_plan_dft_1d(n, x, x, FFTW_FORWARD, flags);
    }
    static void execute(void* plan) { fftwf_execute(static_cast<fftwf_plan>(plan)); }
    static void destroy(void* plan) { fftwf_destroy_plan(static_cast<fftwf_plan>(plan)); }
};

template <> struct Fftw<double> {
    static Complex<double>* data() { return fftwDataDP; }
    static void* plan(int n, unsigned flags)
    {
        fftw_complex* x = reinterpret_cast<fftw_complex*>(fftwDataDP);
        return fftw_plan_dft_1d(n, x, x, FFTW_FORWARD, flags);
    }
    static void execute(void* plan) { fftw_execute(static_cast<fftw_plan>(plan)); }
    static void destroy(void* plan) { fftw_destroy_plan(static_cast<fftw_plan>(plan)); }
};

template <class Real> void fftwCase(benchmark::State& state, bool simd, int p)
{
    using F = Fftw<Real>;
    const int n = 1 << p;
    // Planning overwrites the array; FFTW keeps the wisdom of a size, so a
    // repetition plans again at once.
    void* plan = F::plan(n, FFTW_MEASURE | (simd ? 0u : FFTW_NO_SIMD));
    if (plan == nullptr) {
        state.SkipWithError("FFTW could not plan this size");
        return;
    }
    bind<Real>(F::data(), F::data());
    const double ghzBefore = caseGHz();
    double total = 0;
    for (auto _ : state) {
        signal<Real>(n);
        const Clock::time_point t0 = Clock::now();
        F::execute(plan);
        const Clock::time_point t1 = Clock::now();
        const double s = seconds(t0, t1);
        state.SetIterationTime(s);
        total += s;
    }
    const double ghz = 0.5 * (ghzBefore + caseGHz());
    F::destroy(plan);
    // FFTW does not scale: the peak is n.
    if (!spectrumOk(F::data(), n, static_cast<double>(n))) {
        state.SkipWithError("wrong spectrum");
        return;
    }
    setCounters(state, p, n, total, n * static_cast<double>(sizeof(Complex<Real>)), ghz);
}
#endif

// ---------------------------------------------------------------------------
// The limit that bounds a scalar butterfly on x86-64: how many stores of a
// floating-point register (vmovss, as the kernels' stores compile) and, for
// comparison, of an integer register the core retires per cycle.  A
// butterfly stores four values, so cycles per store x 4 is the floor of its
// cycles per butterfly.

#if defined(__x86_64__)
alignas(4096) unsigned char storeTarget[8192];

void storesCase(benchmark::State& state, bool fromFloatRegister)
{
    constexpr int rounds = 4096; // 8 stores each, within one 4 KiB page
    const double ghzBefore = caseGHz();
    double total = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        for (int r = 0; r < rounds; ++r) {
            unsigned char* const p = storeTarget + (r * 64) % 4096;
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
#endif

// ---------------------------------------------------------------------------
// One whole sweep of a program without its frame: where a run's wall time
// goes.  The program's own description (harness::Program) is run by the
// harness's sweep, its hooks wrapped in clocks.  Counters (milliseconds a
// run): the set-up (blockbench: the arena and its prefault), the timed
// transform calls (logformat::passesPerRun), the table builds, and the rest
// of the sweep, which is the harness's own work: the test signals, the
// checks, the report and the snapshots of the machine's conditions.  The
// plain cases give the sweep a machine root with no files, the
// .../conditions cases the machine itself: their transform times show that
// the snapshots add nothing to the passes; run::snapshots times the
// snapshots of one sweep (harness::snapshotsPerRun) on their own.

struct RunParts {
    double setup = 0;
    double transform = 0;
    double tables = 0;
};

template <class F> void timed(double& into, F&& f)
{
    const Clock::time_point t0 = Clock::now();
    f();
    into += seconds(t0, Clock::now());
}

// The program whose sweep runs, and where its parts' times go: a Program's
// hooks are plain functions.
const harness::Program* running = nullptr;
RunParts* runParts = nullptr;

void timedSetup()
{
    timed(runParts->setup, [] { running->setup(); });
}
void timedPrepareSP(int p, int n)
{
    timed(runParts->tables, [=] { running->prepareSP(p, n); });
}
void timedPrepareDP(int p, int n)
{
    timed(runParts->tables, [=] { running->prepareDP(p, n); });
}
void timedTransformSP(int p, int n)
{
    timed(runParts->transform, [=] { running->transformSP(p, n); });
}
void timedTransformDP(int p, int n)
{
    timed(runParts->transform, [=] { running->transformDP(p, n); });
}

// A machine root under which no file of the conditions exists.
constexpr char noMachine[] = "/nonexistent-machine-root";

void runCase(benchmark::State& state, const harness::Program* program, bool withConditions)
{
    harness::Program clocked = *program;
    clocked.setup = timedSetup;
    clocked.prepareSP = timedPrepareSP;
    clocked.prepareDP = timedPrepareDP;
    clocked.transformSP = timedTransformSP;
    clocked.transformDP = timedTransformDP;
    running = program;
    RunParts sum;
    double total = 0;
    for (auto _ : state) {
        runParts = &sum;
        const Clock::time_point t0 = Clock::now();
        harness::runIt(clocked, withConditions ? "" : noMachine);
        const double s = seconds(t0, Clock::now());
        state.SetIterationTime(s);
        total += s;
    }
    const double ms = 1e3 / static_cast<double>(state.iterations());
    state.counters["setup_ms"] = sum.setup * ms;
    state.counters["transform_ms"] = sum.transform * ms;
    state.counters["tables_ms"] = sum.tables * ms;
    state.counters["rest_ms"] = (total - sum.setup - sum.transform - sum.tables) * ms;
}

support::Zones benchZones;
support::Snapshot benchShot;

// The snapshots of one sweep: the zones read once, then every snapshot.
void snapshotsCase(benchmark::State& state)
{
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        support::readZones("", benchZones);
        for (int k = 0; k < harness::snapshotsPerRun; ++k)
            support::takeSnapshot("", benchZones, benchShot);
        state.SetIterationTime(seconds(t0, Clock::now()));
    }
}

// ---------------------------------------------------------------------------
// Registration and the summary

std::string sizeName(int p) { return std::to_string(1 << p); }

benchmark::internal::Benchmark* kernel(benchmark::internal::Benchmark* b)
{
    return b->UseManualTime()->Unit(benchmark::kMicrosecond);
}

template <class Real> void registerPrecision()
{
    const std::string tag = harness::ops<Real>::tag;
    for (int p = firstP; p <= lastP; ++p)
        kernel(benchmark::RegisterBenchmark(("reference::fft" + tag + "/" + sizeName(p)).c_str(),
                                            kernelCase<Real>, Kind::reference, p));
    for (int p = firstP; p <= lastSmallP; ++p)
        kernel(benchmark::RegisterBenchmark(("blocked::fft" + tag + "2/" + sizeName(p)).c_str(),
                                            kernelCase<Real>, Kind::blockedSmall, p));
    for (int p = lastSmallP + 1; p <= lastP; ++p)
        kernel(benchmark::RegisterBenchmark(("blocked::fft" + tag + "/" + sizeName(p)).c_str(),
                                            kernelCase<Real>, Kind::blockedLarge, p));
#if defined(FFTBENCH_HAVE_FFTW)
    for (int p = firstP; p <= lastP; ++p)
        kernel(benchmark::RegisterBenchmark(("fftw_simd::" + tag + "/" + sizeName(p)).c_str(),
                                            fftwCase<Real>, true, p));
    for (int p = firstP; p <= lastP; ++p)
        kernel(benchmark::RegisterBenchmark(("fftw_nosimd::" + tag + "/" + sizeName(p)).c_str(),
                                            fftwCase<Real>, false, p));
#endif
}

void registerAll()
{
    registerPrecision<float>();
    registerPrecision<double>();
    const std::pair<const char*, const harness::Program*> runs[] = {
        {"run::basebench", &programs::basebench}, {"run::blockbench", &programs::blockbench}};
    for (const bool withConditions : {false, true})
        for (const auto& [name, program] : runs)
            benchmark::RegisterBenchmark(
                (std::string(name) + (withConditions ? "/conditions" : "")).c_str(), runCase,
                program, withConditions)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("run::snapshots", snapshotsCase)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
#if defined(__x86_64__)
    benchmark::RegisterBenchmark("machine::stores/float_register", storesCase, true)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("machine::stores/integer_register", storesCase, false)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
#endif
}

// The console report, then the ratios the kernels are judged by, from the
// medians of repeated cases or from the single run of a case.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    explicit SummaryReporter(bool color) : ConsoleReporter(color ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!median && !single)
                continue;
            for (const char* counter : {"ns/bfly", "cyc/bfly"}) {
                const auto it = run.counters.find(counter);
                if (it != run.counters.end())
                    figures_[run.run_name.function_name + " " + counter] = it->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nSummary: ratios of ns per butterfly (medians where repeated)\n");
        ratio("blocked / reference at 1024K", "blocked::fft%s/1048576", "reference::fft%s/1048576",
              "<= 0.20");
        ratio("blocked 1024K / blocked 8K", "blocked::fft%s/1048576", "blocked::fft%s2/8192",
              "<= 1.3");
        ratio("blocked / FFTW no SIMD at 1024K", "blocked::fft%s/1048576",
              "fftw_nosimd::%s/1048576", "<= 1.5");
        ratio("blocked / FFTW SIMD at 1024K", "blocked::fft%s/1048576", "fftw_simd::%s/1048576",
              "");
        for (const char* tag : {"SP", "DP"}) {
            const double cycles = find("blocked::fft%s2/8192", tag, "cyc/bfly");
            if (cycles > 0)
                std::printf("  %-34s %s %8.2f  (target <= 4)\n", "blocked at 8K, cycles per bfly",
                            tag, cycles);
        }
    }

private:
    double find(const char* pattern, const char* tag, const char* counter) const
    {
        char name[96];
        std::snprintf(name, sizeof name, pattern, tag);
        const auto it = figures_.find(std::string(name) + " " + counter);
        return it == figures_.end() ? 0 : it->second;
    }

    void ratio(const char* label, const char* numerator, const char* denominator,
               const char* target) const
    {
        for (const char* tag : {"SP", "DP"}) {
            const double a = find(numerator, tag, "ns/bfly");
            const double b = find(denominator, tag, "ns/bfly");
            if (a > 0 && b > 0)
                std::printf("  %-34s %s %8.3f%s%s%s\n", label, tag, a / b,
                            *target ? "  (target " : "", target, *target ? ")" : "");
        }
    }

    std::map<std::string, double> figures_; // "case counter" -> value
};

// Colour as --benchmark_color asks, else when standard output is a terminal.
bool wantColor(int argc, char** argv)
{
    const std::string flag = "--benchmark_color=";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(flag, 0) == 0) {
            const std::string value = arg.substr(flag.size());
            if (value != "auto")
                return value == "true" || value == "yes" || value == "1";
        }
    }
    return isatty(STDOUT_FILENO) != 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool color = wantColor(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
#if defined(FFTBENCH_HAVE_FFTW)
    benchmark::AddCustomContext("FFTW", fftw_version);
#else
    benchmark::AddCustomContext("FFTW", "not found at build time: no comparison");
#endif
    // As blockbench does before its first pass.
    blocked::setupArena();
    blocked::prefaultArena();
    registerAll();
    SummaryReporter reporter(color);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
