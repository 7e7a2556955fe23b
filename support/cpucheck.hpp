// The processor check that both programs make before anything else.  Their
// transforms are built for the hardware fused multiply-add (VFPv4 on 32-bit
// ARM, FMA on x86-64); on a processor without it they would print their
// header and stop with an illegal instruction in the middle of the sweep.
#pragma once

namespace support {

// Returns true when this processor has the fused multiply-add instruction
// that this build's kernels use: VFPv4 on 32-bit ARM (HWCAP_VFPv4 in
// AT_HWCAP), FMA on x86-64 builds with -mfma; always where the instruction
// belongs to the base instruction set (64-bit ARM) or the build does not use
// one.  Otherwise prints one line on stderr that names the program and the
// processor it needs, and returns false; the caller then exits with a
// non-zero status.
bool checkProcessor(const char* program);

} // namespace support
