// One whole sweep of a program without its frame: where a run's wall time
// goes.
//   run::basebench, run::blockbench             no machine files to read
//   run::basebench/conditions, .../conditions   the machine's conditions read
//                                               where the sweep reads them
// The program's own description (harness::Program) is run by the harness's
// sweep, its hooks wrapped in clocks.  Counters (milliseconds a run): the
// set-up (blockbench: the arena and its prefault), the timed transform calls
// (logformat::passesPerRun), the table builds, and the rest of the sweep,
// which is the harness's own work: the test signals, the checks, the report
// and the snapshots of the machine's conditions.  The .../conditions cases'
// transform times show that the snapshots add nothing to the passes.
#include "bench/cases.hpp"
#include "bench/clock.hpp"
#include "harness/harness.hpp"
#include "programs/basebench.hpp"
#include "programs/blockbench.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <utility>

namespace bench {

namespace {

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

} // namespace

void registerSweeps()
{
    const std::pair<const char*, const harness::Program*> runs[] = {
        {"run::basebench", &programs::basebench}, {"run::blockbench", &programs::blockbench}};
    for (const bool withConditions : {false, true})
        for (const auto& [name, program] : runs)
            benchmark::RegisterBenchmark(
                (std::string(name) + (withConditions ? "/conditions" : "")).c_str(), runCase,
                program, withConditions)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
}

} // namespace bench
