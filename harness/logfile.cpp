// The frame's outputs in a hostile world: standard streams, the log's lock,
// write errors.
#include "harness/logfile.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harness {

namespace {

// The log, once locked, when stderr is the same file; else stderr.
std::FILE* messageLog = nullptr;

// Whether the open descriptor and the name are the same file.
bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether descriptor fd is the file of the open log.
bool isTheLog(int fd, std::FILE* log)
{
    struct stat file, held;
    return fstat(fd, &file) == 0 && fstat(fileno(log), &held) == 0 && sameFile(file, held);
}

} // namespace

std::FILE* messages() { return messageLog != nullptr ? messageLog : stderr; }

void reportFailure(const char* program, const char* file, const char* step, int error)
{
    std::fprintf(messages(), "%s: %s: cannot %s: %s\n", program, file, step, std::strerror(error));
}

std::FILE* openLog(const char* program, const char* path)
{
    std::FILE* log = std::fopen(path, "a+");
    if (log == nullptr) {
        reportFailure(program, path, "open", errno);
        return nullptr;
    }
    struct stat held;
    if (fstat(fileno(log), &held) == 0 && S_ISREG(held.st_mode))
        return log;
    std::fclose(log);
    std::fprintf(stderr, "%s: %s: cannot open: not a regular file\n", program, path);
    return nullptr;
}

bool guardStandardStreams(const char* program)
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lower descriptors are open by now, so this is fd itself.
        const int null = open("/dev/null", O_RDWR);
        if (null < 0) {
            reportFailure(program, "/dev/null", "open for a closed standard stream", errno);
            return false;
        }
        if (null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
    return true;
}

void ignoreWriteSignals()
{
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

bool lockLog(const char* program, std::FILE* log, const char* path)
{
    const int fd = fileno(log);
    bool said = false;
    for (;;) {
        int locked;
        while ((locked = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (locked != 0 && errno == EWOULDBLOCK) {
            if (!said && !isTheLog(2, log))
                std::fprintf(stderr, "%s: %s: in use by another run; waiting for it to finish\n",
                             program, path);
            said = true;
            while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
            }
        }
        if (locked != 0) {
            reportFailure(program, path, "lock", errno);
            return false;
        }
        // A log removed or rotated away while this run waited is no longer the
        // file at the path: a run started meanwhile has made a new one there,
        // and this run's text would be lost with the old one.  The file at the
        // path is opened (or made) anew and locked in its turn.
        struct stat held, named;
        if (fstat(fd, &held) != 0) {
            reportFailure(program, path, "check the locked file", errno);
            return false;
        }
        const bool found = stat(path, &named) == 0;
        if (found && sameFile(held, named)) {
            messageLog = isTheLog(2, log) ? log : nullptr;
            return true;
        }
        if (!found && errno != ENOENT) {
            reportFailure(program, path, "check the locked file", errno);
            return false;
        }
        const int again = open(path, O_RDWR | O_CREAT | O_APPEND, 0666);
        if (again < 0) {
            reportFailure(program, path, "open again", errno);
            return false;
        }
        // In place of the old descriptor, under the same stream; the lock on
        // the old file goes with it.
        const int moved = dup2(again, fd);
        const int error = errno;
        close(again);
        if (moved != fd) {
            reportFailure(program, path, "open again", error);
            return false;
        }
    }
}

bool stdoutIsLog(const char* program, std::FILE* log, const char* path)
{
    if (!isTheLog(1, log))
        return false;
    std::fprintf(messages(), "%s: standard output is %s: the run goes to it once, as the log\n",
                 program, path);
    return true;
}

void Output::fail(const char* step, int error)
{
    if (step_ != nullptr)
        return;
    step_ = step;
    // A stream can carry its error flag from a write whose errno was lost.
    error_ = error != 0 ? error : EIO;
    if (when_ == Report::atOnce)
        reportFailure(program_, file_, step_, error_);
}

void Output::flush(const char* step)
{
    if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0)
        fail(step, errno);
}

void Output::close()
{
    if (stream_ == messageLog)
        messageLog = nullptr;
    if (std::fclose(stream_) != 0)
        fail("close", errno);
    stream_ = nullptr;
}

void Output::finish() const
{
    if (step_ != nullptr && when_ == Report::atEnd)
        reportFailure(program_, file_, step_, error_);
}

} // namespace harness
