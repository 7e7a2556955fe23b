// The known result of every size and precision of the grid, as one 64-bit
// digest each, and the digest itself.
//
// The digest reads the result as little-endian 64-bit words (a sample of
// single precision is one, of double precision two) in eight lanes, lane l
// taking the pairs of words 2l, 2l + 1 of every 16: each pair (a, b) is
// folded into its lane by h = ((rotl(h, 27) ^ a) * K) ^ b, a word left over
// at the end by the same with b = 0; then, from h = the byte count, the
// lanes into one by h = h * K + lane.  K is odd, so every step is a
// bijection of the lane for given words and of each word for a given lane:
// a result that differs from the known one in a single word, one flipped
// bit, always gives another digest.  The values (soak/tables.hpp) are the same bits on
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
    {0x1b34805bd1dbe418u, 0xb4edce8e8c944f08u, 0x302477ea2b37b10bu, 0xc744abaa166e6d96u,
     0x5f6fea7c44d6c247u, 0xa790327b817180a6u, 0x1a193997daf6b83bu, 0x249553c4c65e7f1au,
     0x3f37ffd335cc3706u, 0xd11140b944986c0bu, 0x4a07948640e2ab49u},
    {0x319654a76eb729a4u, 0x217f8bff46d5dbc3u, 0x832796a24fca59a5u, 0x88b450bdffabe6eau,
     0x66085c74198d76e6u, 0xe0e813a14338a6f2u, 0xceaaf65b4c647460u, 0x4cac447a1a2115au,
     0xf27408c94717cd9fu, 0x6f8a2370b021dcd6u, 0xd0e28d1fa89d4c9au},
};
inline std::uint64_t knownDigest(const Task& task)
{
    return knownDigests[task.precision][task.p - logformat::firstP];
}

} // namespace soak
