#include "support/cpucheck.hpp"

#include <cerrno> // program_invocation_short_name
#include <cstdio>
#include <unistd.h>

#if defined(__arm__) && defined(__ARM_FEATURE_FMA)
#include <sys/auxv.h>
#ifndef HWCAP_VFPv4
#define HWCAP_VFPv4 (1 << 16) // <asm/hwcap.h> of 32-bit ARM Linux
#endif
#define FFTBENCH_CHECKS_PROCESSOR 1
#elif defined(__x86_64__) && defined(FFTBENCH_X86_FMA)
#define FFTBENCH_CHECKS_PROCESSOR 1
#endif

namespace support {

#ifdef FFTBENCH_CHECKS_PROCESSOR
namespace {

#if defined(__arm__)
bool hasFusedMultiplyAdd() { return (getauxval(AT_HWCAP) & HWCAP_VFPv4) != 0; }
const char needed[] = "a VFPv4 (Cortex-A7 or later) processor";
const char missing[] = "this one has no VFPv4 (AT_HWCAP)";
#else
bool hasFusedMultiplyAdd() { return __builtin_cpu_supports("fma") != 0; }
const char needed[] = "an x86-64 processor with FMA (Haswell, Piledriver or later)";
const char missing[] = "this one has no FMA (CPUID)";
#endif

// Before the static initialisers of the program's own code (priority 101
// comes before every constructor without one), which may already hold an
// instruction of the fused multiply-add's set.
[[gnu::constructor(101)]] void checkBeforeAnything()
{
    if (!checkProcessor(program_invocation_short_name))
        _exit(noProcessorStatus);
}

} // namespace

bool checkProcessor(const char* program)
{
#if defined(__x86_64__)
    __builtin_cpu_init(); // this may run before libgcc's own constructor
#endif
    if (hasFusedMultiplyAdd())
        return true;
    std::fprintf(stderr, "%s: this benchmark needs %s; %s\n", program, needed, missing);
    return false;
}
#else
bool checkProcessor(const char*) { return true; }
#endif

} // namespace support
