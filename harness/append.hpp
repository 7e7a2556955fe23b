// Formatted text appended to a fixed buffer: once the buffer is full, the
// rest is cut, never written past its end.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace harness {

// Moves `used` past what a print at it wrote (snprintf's count) in a buffer
// of `size` bytes, to the last byte at the most.
inline void advance(std::size_t size, std::size_t& used, int wrote)
{
    if (wrote > 0)
        used = std::min(used + static_cast<std::size_t>(wrote), size - 1);
}

// Appends formatted text at `used` and moves it on.
template <class... Values>
void append(char* buffer, std::size_t size, std::size_t& used, const char* format, Values... values)
{
    advance(size, used, std::snprintf(buffer + used, size - used, format, values...));
}

template <std::size_t size, class... Values>
void append(char (&buffer)[size], std::size_t& used, const char* format, Values... values)
{
    append(buffer, size, used, format, values...);
}

} // namespace harness
