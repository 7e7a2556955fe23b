// Naming ARM cores from their main ID register fields as the kernel lists
// them in /proc/cpuinfo ("CPU implementer", "CPU part").  The implementer
// codes are those the ARM architecture assigns; the part numbers are those
// of Arm's own cores as their technical reference manuals give them.
#include "fftlog/read/cpuname.hpp"

#include "fftlog/text/textutil.hpp"

#include <charconv>
#include <cstdio>

namespace fftlog {

namespace {

struct Name {
    unsigned code;
    const char* name;
};

constexpr Name implementers[] = {
    {0x41, "Arm"},     {0x42, "Broadcom"},  {0x43, "Cavium"},   {0x44, "DEC"},
    {0x46, "Fujitsu"}, {0x48, "HiSilicon"}, {0x49, "Infineon"}, {0x4d, "Motorola"},
    {0x4e, "NVIDIA"},  {0x50, "APM"},       {0x51, "Qualcomm"}, {0x53, "Samsung"},
    {0x56, "Marvell"}, {0x61, "Apple"},     {0x66, "Faraday"},  {0x69, "Intel"},
    {0xc0, "Ampere"},
};

// Parts of implementer 0x41.
constexpr Name armParts[] = {
    {0xb02, "ARM11 MPCore"}, {0xb36, "ARM1136"},      {0xb56, "ARM1156"},
    {0xb76, "ARM1176"},      {0xc05, "Cortex-A5"},    {0xc07, "Cortex-A7"},
    {0xc08, "Cortex-A8"},    {0xc09, "Cortex-A9"},    {0xc0d, "Cortex-A12"},
    {0xc0e, "Cortex-A17"},   {0xc0f, "Cortex-A15"},   {0xc14, "Cortex-R4"},
    {0xc15, "Cortex-R5"},    {0xc17, "Cortex-R7"},    {0xc18, "Cortex-R8"},
    {0xd01, "Cortex-A32"},   {0xd02, "Cortex-A34"},   {0xd03, "Cortex-A53"},
    {0xd04, "Cortex-A35"},   {0xd05, "Cortex-A55"},   {0xd06, "Cortex-A65"},
    {0xd07, "Cortex-A57"},   {0xd08, "Cortex-A72"},   {0xd09, "Cortex-A73"},
    {0xd0a, "Cortex-A75"},   {0xd0b, "Cortex-A76"},   {0xd0c, "Neoverse N1"},
    {0xd0d, "Cortex-A77"},   {0xd0e, "Cortex-A76AE"}, {0xd13, "Cortex-R52"},
    {0xd40, "Neoverse V1"},  {0xd41, "Cortex-A78"},   {0xd42, "Cortex-A78AE"},
    {0xd43, "Cortex-A65AE"}, {0xd44, "Cortex-X1"},    {0xd46, "Cortex-A510"},
    {0xd47, "Cortex-A710"},  {0xd48, "Cortex-X2"},    {0xd49, "Neoverse N2"},
    {0xd4a, "Neoverse E1"},  {0xd4b, "Cortex-A78C"},  {0xd4c, "Cortex-X1C"},
    {0xd4d, "Cortex-A715"},  {0xd4e, "Cortex-X3"},    {0xd4f, "Neoverse V2"},
    {0xd80, "Cortex-A520"},  {0xd81, "Cortex-A720"},  {0xd82, "Cortex-X4"},
};

const char* lookUp(const Name* first, const Name* last, unsigned code)
{
    for (const Name* n = first; n != last; ++n)
        if (n->code == code)
            return n->name;
    return nullptr;
}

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
    if (implementer == 0x41) {
        const char* name = lookUp(std::begin(armParts), std::end(armParts), part);
        return name != nullptr ? name : "";
    }
    const char* maker = lookUp(std::begin(implementers), std::end(implementers), implementer);
    if (maker == nullptr)
        return "";
    char text[64];
    std::snprintf(text, sizeof text, "%s part 0x%03x", maker, part);
    return text;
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
