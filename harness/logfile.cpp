// The frame's outputs in a hostile world: standard streams, the log's lock,
// write errors.
#include "harness/logfile.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace harness {

void reportFailure(const char* program, const char* file, const char* step, int error)
{
    std::fprintf(stderr, "%s: %s: cannot %s: %s\n", program, file, step, std::strerror(error));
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
    int locked;
    while ((locked = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0 && errno == EWOULDBLOCK) {
        std::fprintf(stderr, "%s: %s: in use by another run; waiting for it to finish\n", program,
                     path);
        while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
    }
    if (locked != 0) {
        reportFailure(program, path, "lock", errno);
        return false;
    }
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
