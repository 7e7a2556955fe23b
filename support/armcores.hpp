// The names of ARM cores, from their main ID register fields as the kernel
// lists them in /proc/cpuinfo ("CPU implementer", "CPU part").  The
// implementer codes are those the ARM architecture assigns; the part numbers
// are those of Arm's own cores as their technical reference manuals give
// them.  fftlog names a run's processor by them, and the programs name the
// kinds of core of a machine that has more than one.
#pragma once

#include <cstddef>
#include <cstdio>
#include <iterator>

namespace support {

struct ArmName {
    unsigned code;
    const char* name;
};

inline constexpr ArmName armImplementers[] = {
    {0x41, "Arm"},     {0x42, "Broadcom"},  {0x43, "Cavium"},   {0x44, "DEC"},
    {0x46, "Fujitsu"}, {0x48, "HiSilicon"}, {0x49, "Infineon"}, {0x4d, "Motorola"},
    {0x4e, "NVIDIA"},  {0x50, "APM"},       {0x51, "Qualcomm"}, {0x53, "Samsung"},
    {0x56, "Marvell"}, {0x61, "Apple"},     {0x66, "Faraday"},  {0x69, "Intel"},
    {0xc0, "Ampere"},
};

// Parts of implementer 0x41.
inline constexpr ArmName armParts[] = {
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

template <std::size_t count>
constexpr const char* armNameOf(const ArmName (&names)[count], unsigned code)
{
    for (const ArmName& n : names)
        if (n.code == code)
            return n.name;
    return nullptr;
}

// The core's name into out (snprintf's contract): "Cortex-A7" for 0x41 and
// 0xc07, "Qualcomm part 0x803" for another implementer that is known.
// False, and out left alone, for an Arm part that the table does not know
// or an implementer that it does not know.
inline bool armCoreName(unsigned implementer, unsigned part, char* out, std::size_t size)
{
    if (implementer == 0x41) {
        const char* name = armNameOf(armParts, part);
        if (name != nullptr)
            std::snprintf(out, size, "%s", name);
        return name != nullptr;
    }
    const char* maker = armNameOf(armImplementers, implementer);
    if (maker != nullptr)
        std::snprintf(out, size, "%s part 0x%03x", maker, part);
    return maker != nullptr;
}

} // namespace support
