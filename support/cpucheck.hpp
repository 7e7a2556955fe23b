// The processor check that every installed program makes before anything
// else.  Their code is built for the hardware fused multiply-add (VFPv4 on
// 32-bit ARM, FMA on x86-64, which brings AVX with it); on a processor
// without it a program would stop with an illegal instruction: at once, in
// a static initialiser, or in the middle of the sweep after its header.
//
// The check runs from a constructor that comes before every other one of
// the program (the object library cpucheck, linked into each program and
// built for the base instruction set).  On a processor without the
// instruction it prints one line on stderr that names the program and the
// processor it needs, and exits with status noProcessorStatus before the
// program has opened any file.
#pragma once

namespace support {

// The exit status of a program started on a processor without the build's
// fused multiply-add (the programs' statusNoProcessor).
inline constexpr int noProcessorStatus = 4;

// Returns true when this processor has the fused multiply-add instruction
// that this build's code uses: VFPv4 on 32-bit ARM (HWCAP_VFPv4 in
// AT_HWCAP), FMA on x86-64 builds with -mfma; always where the instruction
// belongs to the base instruction set (64-bit ARM) or the build does not use
// one.  Otherwise prints one line on stderr that names the program and the
// processor it needs, and returns false.
bool checkProcessor(const char* program);

} // namespace support
