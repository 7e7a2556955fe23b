// What a run's host text says the processor is.
#pragma once

#include <string>
#include <string_view>

namespace fftlog {

// The name of the core from the "CPU implementer" and "CPU part" lines of an
// ARM cpuinfo text, e.g. "Cortex-A7" for 0x41 and 0xc07; "" when the text
// has no such lines or names a part this table does not know.  Other
// implementers than Arm are named with their part number,
// e.g. "Qualcomm part 0x803".
std::string armCoreName(std::string_view cpuinfo);

// The CPU name fftlog shows for a run: the name that cpuName() takes from
// the text, with the ARM core named in front of it where the text has the
// ARM identifiers and the name does not say the core already:
// "Cortex-A7 (ARMv7 Processor rev 5 (v7l))".  x86-64 names stay as they are.
std::string machineCpuName(std::string_view cpuinfo);

} // namespace fftlog
