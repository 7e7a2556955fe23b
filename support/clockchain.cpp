#include "support/clockchain.hpp"

#include "support/support.hpp"

#include <algorithm>
#include <ctime>

namespace support {

#if defined(__x86_64__) || defined(__aarch64__) || defined(__arm__)
#define FFTBENCH_HAS_CHAIN 1
#endif

// Never inlined: code around it would reach for its constants across the
// chain's 4 KiB, beyond what a 32-bit ARM load reaches.
__attribute__((noinline)) void additionChain(int rounds)
{
    unsigned long x = 0;
#if defined(__x86_64__)
    for (int r = 0; r < rounds; ++r)
        asm volatile(".rept 1000\n\taddq $1, %0\n\t.endr" : "+r"(x));
#elif defined(__aarch64__)
    for (int r = 0; r < rounds; ++r)
        asm volatile(".rept 1000\n\tadd %x0, %x0, #1\n\t.endr" : "+r"(x));
#elif defined(__arm__)
    // The loop in the assembly itself: the compiler takes an asm for one
    // instruction, and would branch over 4 KiB of Thumb code with a branch
    // that reaches 256 bytes.  The count runs beside the chain.
    if (rounds > 0)
        asm volatile("1:\n\t.rept 1000\n\tadd %0, %0, #1\n\t.endr\n\tsubs %1, %1, #1\n\tbne 1b"
                     : "+r"(x), "+r"(rounds)
                     :
                     : "cc");
#else
    (void)rounds;
#endif
    (void)x;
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
