// The clocks of the benchmark: intervals from the steady clock, and an
// estimate of the core clock from chains of dependent integer adds.
#pragma once

#include <chrono>

namespace bench {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b);

// Where the processor is x86-64, the core clock in GHz from about 10 ms of
// chains of dependent adds (one cycle each): short beside a case, long
// beside a time slice.  It is taken before and after every case, as the
// clock of a shared or virtual machine moves with the load of the other
// cores.  0 elsewhere: unknown.
double caseGHz();

} // namespace bench
