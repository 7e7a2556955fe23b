// Reading the machine's small files (/sys, /proc) into fixed buffers: the
// shared helpers of the conditions' readings (support/conditions.cpp) and
// of the kinds of core (support/cores.cpp).  Every file is opened without
// blocking and read only when it is a regular file.  One path and one text
// at a time: the helpers are not re-entrant, as nothing in the programs
// runs concurrently.
#pragma once

#include <cstddef>
#include <cstdio>

namespace support {

inline constexpr int maxRootSize = 200; // a root folder's path, at most this long

namespace files {

// The path of the file to read next: a root folder, then the file's path.
extern char path[maxRootSize + 128];
// The text of the file read last by readText.  time_in_state of a processor
// with many clocks is the longest expected (a few hundred bytes).
extern char text[2048];

inline constexpr long long maxCount = 1LL << 62;

// Formats the path; false when it does not fit (a root too long).
template <class... Values> bool makePath(const char* format, Values... values)
{
    const int n = std::snprintf(path, sizeof path, format, values...);
    return n > 0 && static_cast<std::size_t>(n) < sizeof path;
}

// Reads the regular file at `path` into `into` (room for `size` bytes with
// the closing zero), zero-terminated; returns the bytes read, or -1 where
// nothing usable was read (no such file, not a regular file, unreadable,
// empty, or a NUL in it, as the kernel writes none).  A file that fills the
// buffer is cut there: its end is not known.  Where `more` is given, the
// reading stops after a read whose text so far (`got` bytes, not yet
// zero-terminated) it says needs no more.
long readInto(char* into, std::size_t size, bool (*more)(const char* text, long got) = nullptr);

// Reads the file at `path` into `text`.  Whole: the file must end before the
// buffer does.  False where nothing usable was read.
bool readText(bool whole);

// A number at p, after blanks, ending at a blank, a newline or the end of
// the text; p moves past it.  False where there is none or it lies outside
// lo ... hi.
bool nextNumber(const char*& p, int base, long long lo, long long hi, long long& out);

// Whether only blanks and at most one newline are left at p.
bool atEnd(const char* p);

// The file holds one number in lo ... hi and nothing else.
bool readNumber(int base, long long lo, long long hi, long long& out);

// The file holds one word of printable characters that fits `out`
// (`size` bytes with its zero).
bool readWord(char* out, std::size_t size);

} // namespace files

} // namespace support
