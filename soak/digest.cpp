#include "soak/digest.hpp"

#include "blocked/blocked.hpp"

#include <cstring>

namespace soak {

namespace {

constexpr std::uint64_t multiplier = 0x9e3779b97f4a7c15u;

inline std::uint64_t fold(std::uint64_t h, std::uint64_t w)
{
    return (std::rotl(h, 27) ^ w) * multiplier;
}

} // namespace

std::uint64_t digestOf(const void* data, std::size_t bytes)
{
    const auto* p = static_cast<const unsigned char*>(data);
    const std::size_t words = bytes / 8;
    std::uint64_t lane[4] = {1, 2, 3, 4};
    std::size_t i = 0;
    for (; i + 4 <= words; i += 4)
        for (int l = 0; l < 4; ++l) {
            std::uint64_t w;
            std::memcpy(&w, p + 8 * (i + static_cast<std::size_t>(l)), 8);
            lane[l] = fold(lane[l], w);
        }
    for (; i < words; ++i) {
        std::uint64_t w;
        std::memcpy(&w, p + 8 * i, 8);
        lane[i % 4] = fold(lane[i % 4], w);
    }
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
