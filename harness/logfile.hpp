// How the frame deals with its outputs when the world is hostile: closed
// standard streams, a log that another run holds, write errors and the
// signals that would otherwise end the run on one (a pager that quit, a file
// size limit).
//
// Every failure gives one line on stderr of the form
//   program: file: cannot step: reason
// for example "basebench: FFT-tests.txt: cannot write the report: No space
// left on device"; the file of the console is "standard output".  Where
// standard error is the log itself ("2>&1" after "> FFT-tests.txt"), the
// lines go to the end of the log while this run holds it, and never before:
// a line written then would land inside another run, or at the shell's
// offset over the start of this one.
#pragma once

#include <cstdio>

namespace harness {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// the log, opened next, never becomes a standard stream (the console text
// would land in it).  Returns false, after a line on stderr, when /dev/null
// cannot be opened.
bool guardStandardStreams(const char* program);

// Makes a write to a closed pipe (SIGPIPE) or past the file size limit
// (SIGXFSZ) fail with EPIPE or EFBIG, reported like any other write error,
// instead of ending the run.
void ignoreWriteSignals();

// Opens the results log for appending, made when missing.  A file that is
// not a regular file (a FIFO, a device) is refused like one that cannot be
// opened: what is written into it is not kept.  Returns nullptr after a line
// on stderr.
std::FILE* openLog(const char* program, const char* path);

// Takes the exclusive lock on the open log, held until the log is closed.
// When another run holds it, says so on stderr in one line (unless stderr is
// the log, where the line would land inside that run) and waits until that
// run ends.  Once locked, the log is still the file at the path: one
// removed or renamed away meanwhile is given up for the file now at the
// path (made anew when there is none), which is locked in its turn.
// From then on the lines for stderr go to the log when stderr is the log.
// Returns false, after a line on stderr, when the lock cannot be taken.
bool lockLog(const char* program, std::FILE* log, const char* path);

// Whether standard output is the open log itself ("basebench >>
// FFT-tests.txt"); if so, says in one line on stderr that the run goes to it
// once, as the log's text, with no console copy.
bool stdoutIsLog(const char* program, std::FILE* log, const char* path);

// The line "program: file: cannot step: reason" on stderr, the reason being
// strerror(error).
void reportFailure(const char* program, const char* file, const char* step, int error);

// Where the program's lines for stderr go: stderr, or the locked log when
// stderr is the log.  Every line is written before the log is closed.
std::FILE* messages();

// One output of the run (the log or the console) and its first failure.
// A failure of the log is reported at once; one of the console at the end
// of the run (finish), after the log has got the whole run.  Once a step has
// failed, later steps are still tried (the text may yet get through) but not
// reported again.
class Output {
public:
    enum class Report { atOnce, atEnd };

    Output(const char* program, const char* file, std::FILE* stream, Report when)
        : program_(program), file_(file), stream_(stream), when_(when)
    {}

    // Flushes what the step wrote; records the first failure.
    void flush(const char* step);
    // Closes the stream (the log's lock goes with it); records a failure.
    void close();
    // Reports a failure that waited for the end of the run.
    void finish() const;
    bool failed() const { return step_ != nullptr; }

private:
    void fail(const char* step, int error);

    const char* program_;
    const char* file_;
    std::FILE* stream_;
    Report when_;
    const char* step_ = nullptr;
    int error_ = 0;
};

} // namespace harness
