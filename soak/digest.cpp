#include "soak/digest.hpp"

#include "blocked/blocked.hpp"

#include <cstring>

namespace soak {

namespace {

constexpr std::uint64_t multiplier = 0x9e3779b97f4a7c15u;

constexpr int lanes = 8;

inline std::uint64_t word(const unsigned char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

inline std::uint64_t fold(std::uint64_t h, std::uint64_t a, std::uint64_t b)
{
    return ((std::rotl(h, 27) ^ a) * multiplier) ^ b;
}

} // namespace

std::uint64_t digestOf(const void* data, std::size_t bytes)
{
    const auto* p = static_cast<const unsigned char*>(data);
    const std::size_t words = bytes / 8;
    std::uint64_t lane[lanes] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::size_t i = 0;
    for (; i + 2 * lanes <= words; i += 2 * lanes)
        for (int l = 0; l < lanes; ++l) {
            const unsigned char* at = p + 8 * (i + 2 * static_cast<std::size_t>(l));
            lane[l] = fold(lane[l], word(at), word(at + 8));
        }
    for (; i < words; ++i)
        lane[i % lanes] = fold(lane[i % lanes], word(p + 8 * i), 0);
    std::uint64_t h = bytes;
    for (const std::uint64_t l : lane)
        h = h * multiplier + l;
    return h;
}

std::uint64_t resultDigest(const Task& task)
{
    const std::size_t n = std::size_t{1} << task.p;
    if (task.precision == 0)
        return digestOf(blocked::cDataSP, n * sizeof(blocked::SampleSP));
    return digestOf(blocked::cDataDP, n * sizeof(blocked::SampleDP));
}

} // namespace soak
