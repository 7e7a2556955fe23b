// Reading the results log "FFT-tests.txt" that basebench and blockbench
// append to.
//
// The log is untrusted text: runs may be cut short, garbled, converted to
// CRLF, interleaved by two runs at once, or pasted together from several
// machines.  The reader only ever looks at the bytes it is given, takes no
// length or count from the file, hands on every complete run and names every
// incomplete or garbled one in a warning.
//
// The reader streams: it holds at most one run and the host text before it,
// so its memory does not grow with the log, and its time is linear in the
// log's size, damaged or not.
#pragma once

#include "fftlog/read/run.hpp"

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string_view>
#include <vector>

namespace fftlog {

// What the reader hands on, in file order.  `run` and `warning` are called
// once per run found: a complete run goes to `run`, any other to `warning`.
// `note` (which may be empty) tells of a run that was read whole but
// looked odd, e.g. its console copy in the log too; it names the run and
// counts as none.
struct LogHandlers {
    std::function<void(Run&&)> run;
    std::function<void(Warning&&)> warning;
    std::function<void(Warning&&)> note;
};

struct ReadSummary {
    int runsFound = 0;        // complete and left out
    std::size_t mostHeld = 0; // the most bytes of the log held at once
};

// Reads the log from `in` to its end.  A read error ends the reading like
// the end of the file; the caller tells them apart with ferror(in), and
// errno is then the read's.  CRLF line ends are accepted.
ReadSummary readLog(std::FILE* in, const LogHandlers& handlers);
// The same after the bytes of the log read from `in` already (`before`).
ReadSummary readLog(std::FILE* in, std::string_view before, const LogHandlers& handlers);

// The same on a text in memory.
ReadSummary readLog(std::string_view text, const LogHandlers& handlers);

// Every run and warning of a text in memory, collected.
struct Log {
    std::vector<Run> runs; // complete runs, in file order
    std::vector<Warning> warnings;
    std::vector<Warning> notes;
    int runsFound = 0; // complete and incomplete
};
Log parseLog(std::string_view text);

} // namespace fftlog
