#include "support/cpucheck.hpp"

#include <cstdio>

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

} // namespace

bool checkProcessor(const char* program)
{
    if (hasFusedMultiplyAdd())
        return true;
    std::fprintf(stderr, "%s: this benchmark needs %s; %s\n", program, needed, missing);
    return false;
}
#else
bool checkProcessor(const char*) { return true; }
#endif

} // namespace support
