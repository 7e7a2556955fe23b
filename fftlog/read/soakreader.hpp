// Reading soakbench's log "FFT-soak.txt" (docs/soak-log.md).
//
// Like the results log it is untrusted text: a soak may be cut short (a
// soak killed, or still running), garbled or edited by hand, and logs may
// be pasted together.  The reader hands on every soak whose header and
// settings line it could read, as far as the soak is sound: a line that is
// not of a soak's form is skipped with a note naming its line, and a soak
// cut short keeps its series so far, with a note.  A run it cannot read
// (no header, a garbled header or settings line, a run of the results log)
// is named in a warning and left out.  It streams like the results log's
// reader: it holds one soak and, between soaks, the last few KiB of text.
#pragma once

#include "fftlog/read/reader.hpp"
#include "fftlog/read/soak.hpp"

#include <cstdio>
#include <functional>
#include <string_view>
#include <vector>

namespace fftlog {

// In file order: `soak` once per soak read, `warning` once per run left
// out, `note` for what a soak handed on lacks or skipped.
struct SoakHandlers {
    std::function<void(Soak&&)> soak;
    std::function<void(Warning&&)> warning;
    std::function<void(Warning&&)> note;
};

// Reads the log from `in` to its end, after the bytes of it already read
// (`before`).  As readLog: a read error ends the reading, ferror(in) tells.
ReadSummary readSoakLog(std::FILE* in, std::string_view before, const SoakHandlers& handlers);
ReadSummary readSoakLog(std::string_view text, const SoakHandlers& handlers);

struct SoakLog {
    std::vector<Soak> soaks;
    std::vector<Warning> warnings;
    std::vector<Warning> notes;
    int runsFound = 0;
};
SoakLog parseSoakLog(std::string_view text);

} // namespace fftlog
