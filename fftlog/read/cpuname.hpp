// What a run's host text says the processor is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fftlog {

// Hands take() the value of every line of a cpuinfo text that starts with
// `key`, then blanks and a colon: the rest of the line after the colon and
// the blanks that follow it.  Stops at the first value take() accepts
// (returns true) and says whether one was accepted.
template <class Take> bool cpuinfoValues(std::string_view text, std::string_view key, Take take)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.substr(0, key.size()) != key)
            continue;
        line.remove_prefix(key.size());
        while (!line.empty() && blank(line.front()))
            line.remove_prefix(1);
        if (line.empty() || line.front() != ':')
            continue;
        line.remove_prefix(1);
        while (!line.empty() && blank(line.front()))
            line.remove_prefix(1);
        if (take(line))
            return true;
    }
    return false;
}

// The CPU name in a cpuinfo text: the value of the first of the keys
// "model name", "Hardware", "Model", "Processor", "cpu model" present,
// or "unknown".  The value is kept as it is (keptText: its blanks inside
// too, and whole), but for the blanks at its ends, tabs, which become
// blanks, and control characters and bytes that are not valid UTF-8, which
// become '?', so the name is safe in any output.
std::string cpuName(std::string_view cpuinfo);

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
