// The known result of every size and precision of the grid, as one 64-bit
// digest each, and the digest itself.
//
// The digest reads the result as little-endian 64-bit words (a sample of
// single precision is one, of double precision two) in four lanes, lane i
// taking words i, i + 4, ...: each word is folded into its lane by
// h = (rotl(h, 27) ^ w) * K, then the lanes into one by h = h * K + lane.
// Every step is a bijection of the lane for a given word, so a result that
// differs from the known one in a single word, one flipped bit, always
// gives another digest.  The values (soak/tables.hpp) are the same bits on
// every platform, so are the digests; tests/soak_digest_test.cpp computes
// each with the reference transform.
#pragma once

#include "soak/tables.hpp"
#include "support/logformat.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace soak {

static_assert(std::endian::native == std::endian::little,
              "the digests read the results as little-endian words");

std::uint64_t digestOf(const void* data, std::size_t bytes);

// The digest of the data array of n = 2^p points after a transform.
std::uint64_t resultDigest(const Task& task);

// knownDigests[precision][p - logformat::firstP].
inline constexpr std::uint64_t knownDigests[logformat::precisions][logformat::sizeCount] = {
    {0xf1464913bc98143bu, 0x94f1fadea447e895u, 0xc679332e129144du, 0x8b111de474f06356u,
     0xde55d0c5f4c7515cu, 0xaceff4ad3c46151eu, 0x2a44a7d2a17682e7u, 0xe4a72f9cd3297532u,
     0xcdcc31bc1bd9377u, 0x328612ea8ed824cdu, 0x2cad1624079ddcbu},
    {0xd1274c155f141017u, 0xaa19e8e3d2ec48d5u, 0x1fb0e49be1e6abb1u, 0xc53bb6b6dce2ba75u,
     0x6f9e96ff0492f85du, 0xa10d5d56deb333a3u, 0x65fcd825ab1a8976u, 0xe85db274887097b8u,
     0x4544560a1738fe01u, 0x3159039111d6abf4u, 0xe081eed63fdd355eu},
};
inline std::uint64_t knownDigest(const Task& task)
{
    return knownDigests[task.precision][task.p - logformat::firstP];
}

} // namespace soak
