// Naming ARM cores from their main ID register fields as the kernel lists
// them in /proc/cpuinfo ("CPU implementer", "CPU part"), by the names the
// programs use for the kinds of core (support/armcores.hpp).
#include "fftlog/read/cpuname.hpp"

#include "fftlog/text/textutil.hpp"
#include "support/armcores.hpp"

#include <charconv>

namespace fftlog {

namespace {

// The number after "key<blanks>:" on the first line that starts with `key`
// (hexadecimal with 0x, else decimal), or false.
bool field(std::string_view text, std::string_view key, unsigned& value)
{
    bool read = false;
    // Only the first line of the key counts.
    cpuinfoValues(text, key, [&](std::string_view line) {
        int base = 10;
        if (line.size() > 2 && line[0] == '0' && (line[1] == 'x' || line[1] == 'X')) {
            line.remove_prefix(2);
            base = 16;
        }
        const auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), value, base);
        read = ec == std::errc() && ptr != line.data();
        for (const char* p = ptr; read && p != line.data() + line.size(); ++p)
            read = *p == ' ' || *p == '\t' || *p == '\r';
        return true;
    });
    return read;
}

} // namespace

std::string armCoreName(std::string_view cpuinfo)
{
    unsigned implementer = 0;
    unsigned part = 0;
    if (!field(cpuinfo, "CPU implementer", implementer) || !field(cpuinfo, "CPU part", part))
        return "";
    char text[64];
    return support::armCoreName(implementer, part, text, sizeof text) ? text : "";
}

std::string machineCpuName(std::string_view cpuinfo)
{
    const std::string name = cpuName(cpuinfo);
    const std::string core = armCoreName(cpuinfo);
    if (core.empty() || name.find(core) != std::string::npos)
        return name;
    if (name == "unknown")
        return core;
    return core + " (" + name + ")";
}

std::string cpuName(std::string_view cpuinfo)
{
    static constexpr std::string_view keys[] = {"model name", "Hardware", "Model", "Processor",
                                                "cpu model"};
    std::string name;
    for (const std::string_view key : keys)
        if (cpuinfoValues(cpuinfo, key, [&name](std::string_view value) {
                name = keptText(value);
                return !name.empty();
            }))
            return name;
    return "unknown";
}

} // namespace fftlog
