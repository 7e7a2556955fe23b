// A log to read, opened before anything is written.
#pragma once

#include <cstdio>
#include <string>

namespace fftlog {

// A log opened for reading, with whether a benchmark holds it: the programs
// hold an exclusive lock on the log while they run, so a shared lock that
// cannot be had means that its last run may still be going on.
struct Input {
    std::string name;
    std::FILE* stream = nullptr;
    bool inUse = false;
};

// Opens a log; a folder is refused.  False, with one line on stderr naming
// the file and the reason, when it cannot be opened.
bool openInput(const std::string& name, Input& input);

} // namespace fftlog
