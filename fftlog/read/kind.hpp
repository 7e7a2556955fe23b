// Which log a file is: the results log of basebench and blockbench, or
// soakbench's soak log.  Told by the content, never by the name: the first
// header line of either kind that the file holds within its first
// kindSpan bytes ("  Velk FFT 32 Bit Benchmark Version ..." or
// "  Velk FFT Soak Benchmark Version 1.0 ...").  A file with neither (an
// empty log, one cut short before its first header) is of no kind, and
// goes with the others read: alone, it is read as a results log.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace fftlog {

enum class LogKind { none, results, soak };

inline constexpr std::size_t kindSpan = 1 << 20;

// The kind of the log whose start is `text`.
LogKind kindOf(std::string_view text);

// Reads the start of `in` (up to the first header line, at most kindSpan
// bytes and a little more) into `start` and tells its kind.  A read error
// ends it like the end of the file (the reading proper names it).
LogKind readKind(std::FILE* in, std::string& start);

// What of a log's start its reading needs again: all of it where the log
// is no regular file (a pipe, which is read once), else nothing (the log is
// opened anew).
std::string keptStart(std::FILE* in, std::string start);

// The kind of logs read together: that of each whose kind is told.  Where
// two kinds are among them, `refusal` names a log of each.
LogKind commonKind(const std::vector<std::string>& files, const std::vector<LogKind>& kinds,
                   std::string& refusal);

// "soak log", "results log".
const char* kindName(LogKind kind);

} // namespace fftlog
