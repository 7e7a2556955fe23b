#include "support/clockchain.hpp"

#include "support/support.hpp"

#include <algorithm>
#include <ctime>

namespace support {

#if defined(__x86_64__) || defined(__aarch64__) || defined(__arm__)
#define FFTBENCH_HAS_CHAIN 1
#endif

void additionChain(int rounds)
{
#ifdef FFTBENCH_HAS_CHAIN
    unsigned long x = 0;
    for (int r = 0; r < rounds; ++r)
#if defined(__x86_64__)
        asm volatile(".rept 1000\n\taddq $1, %0\n\t.endr" : "+r"(x));
#elif defined(__aarch64__)
        asm volatile(".rept 1000\n\tadd %x0, %x0, #1\n\t.endr" : "+r"(x));
#else
        asm volatile(".rept 1000\n\tadd %0, %0, #1\n\t.endr" : "+r"(x));
#endif
#else
    (void)rounds;
#endif
}

namespace {

// Seconds of one try, or a negative figure where the clock cannot be read.
double trySeconds()
{
    timespec t0{}, t1{};
    if (readClock(CLOCK_MONOTONIC, &t0) != 0)
        return -1;
    additionChain(chainRounds);
    if (readClock(CLOCK_MONOTONIC, &t1) != 0)
        return -1;
    return interval(t0, t1);
}

} // namespace

long chainKHz()
{
    double fastest = 0, second = 0, spent = trySeconds();
    if (!(spent > 0))
        return 0;
    for (int k = 0; k < chainTries && spent < chainBudget; ++k) {
        const double s = trySeconds();
        if (!(s > 0))
            return 0;
        spent += s;
        if (fastest == 0 || s < fastest) {
            second = fastest;
            fastest = s;
        } else if (second == 0 || s < second) {
            second = s;
        }
    }
    if (!(fastest > 0) || !(second > 0) || second > fastest * (1 + chainAgreement))
        return 0;
    return static_cast<long>(chainRounds * 1000.0 / fastest / 1000.0 + 0.5);
}

#ifdef FFTBENCH_HAS_CHAIN
ChainMeasurer measureChain = chainKHz;
#else
ChainMeasurer measureChain = nullptr;
#endif

} // namespace support
