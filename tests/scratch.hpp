// What the end-to-end tests share: a scratch folder that is removed
// afterwards, whole-file reads and writes, the emulator prefix of a cross
// build, and one runner of child processes.
#pragma once

#include "support/logformat.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testing_support {

class Scratch {
public:
    Scratch()
    {
        char name[] = "/tmp/fftbench-test-XXXXXX";
        if (mkdtemp(name) != nullptr)
            dir_ = name;
    }
    ~Scratch()
    {
        std::error_code ignored;
        if (!dir_.empty())
            std::filesystem::remove_all(dir_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const std::string& dir() const { return dir_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

// A copy of a program in a folder of its own under /tmp that every user may
// enter and run it from.  A run as nobody (Command::unprivileged) could not
// reach the build tree inside a private home folder (mode 0700).  path() is
// empty when the copy could not be made.
class ReachableCopy {
public:
    explicit ReachableCopy(const std::string& program)
    {
        if (folder_.dir().empty() || chmod(folder_.dir().c_str(), 0755) != 0)
            return;
        const std::string copy = folder_.path(std::filesystem::path(program).filename());
        std::error_code failed;
        if (std::filesystem::copy_file(program, copy, failed) && chmod(copy.c_str(), 0755) == 0)
            path_ = copy;
    }
    const std::string& path() const { return path_; }

private:
    Scratch folder_;
    std::string path_;
};

inline std::string readFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream f(path, std::ios::binary);
    f << text;
}

// The words that run a program of this build: in a cross build the
// emulator ("qemu-arm|-L|/usr/..."), else nothing.
inline std::vector<std::string> emulator()
{
    std::vector<std::string> words;
#ifdef FFTBENCH_EMULATOR
    std::stringstream in(FFTBENCH_EMULATOR);
    for (std::string w; std::getline(in, w, '|');)
        if (!w.empty())
            words.push_back(w);
#endif
    return words;
}

// A child process to run: its words (the emulator's first, where the build
// has one), its folder, and what its standard streams and limits are.
struct Command {
    std::vector<std::string> argv;
    std::string cwd = ".";
    std::string input;      // standard input, then end of file
    std::string stdoutPath; // when set, standard output goes to this file (/dev/full ...)
    // Standard output opened as the shell's ">" opens it (emptied, written
    // from the start) rather than as ">>" does (appended to).
    bool stdoutTruncates = false;
    bool stderrToStdout = false; // "2>&1": standard error shares standard output's file
    std::string stderrPath;      // when set, standard error is appended to this file
    bool closeStdout = false;    // start with descriptor 1 closed
    bool closeStdin = false;     // start with descriptor 0 closed
    // When set, the child's address space in bytes (RLIMIT_AS).
    std::size_t memoryLimit = 0;
    bool closeStderr = false; // start with descriptor 2 closed
    // Standard output is a pipe whose reading end is already closed: a pager
    // that has quit.
    bool stdoutReaderGone = false;
    // When set, standard output is a pipe with room for only this many more
    // bytes, and nothing is read from it before finish(): a console that
    // stalls.  A write (of at most 4096 bytes) that does not fit waits.
    std::size_t stdoutRoom = 0;
    long long fileSizeLimit = -1;  // when set, RLIMIT_FSIZE in bytes (ulimit -f)
    long long openFilesLimit = -1; // when set, RLIMIT_NOFILE, soft and hard (ulimit -n)
    bool unprivileged = false;     // run as nobody (65534) when the runner is root
};

struct Outcome {
    std::string out;
    std::string err;
    int status = -1; // exit status, or -1 when the process did not exit normally
    int signal = 0;  // the signal that ended it, if one did
};

// Exit statuses of the child when the runner could not set it up.
inline constexpr int runnerCannotDropPrivileges = 124;

// A child process started from a Command.  Its output is collected while
// the caller waits for something (waitUntil), and finish() runs it to its
// end; a child still running when this is destroyed is killed.
class Running {
public:
    explicit Running(const Command& c) : input_(c.input)
    {
        int in[2], out[2], err[2];
        if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0)
            return;
        if (c.stdoutRoom > 0)
            stallPipe(out[1], c.stdoutRoom);
        // The pager quits before the program starts: neither process holds
        // the reading end, so the program's first write already fails,
        // whichever of the two runs first.
        if (c.stdoutReaderGone) {
            close(out[0]);
            out[0] = -1;
        }
        pid_ = fork();
        if (pid_ == 0)
            child(c, in, out, err);
        close(in[0]);
        close(out[1]);
        close(err[1]);
        in_ = in[1];
        out_ = out[0];
        err_ = err[0];
        stalled_ = c.stdoutRoom > 0;
        if (input_.empty()) {
            close(in_);
            in_ = -1;
        } else {
            fcntl(in_, F_SETFL, O_NONBLOCK);
        }
    }
    ~Running()
    {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            finish();
        }
        for (int fd : {in_, out_, err_})
            if (fd >= 0)
                close(fd);
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // What the child wrote so far (standard output without the stall filler).
    const Outcome& sofar() const { return r_; }

    // Feeds the input and collects the output until done(sofar()) holds,
    // checked after every read and every 20 ms.  Returns false when the
    // child closed its outputs first or when timeoutMs passed.
    template <class Done> bool waitUntil(Done done, int timeoutMs)
    {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done(static_cast<const Outcome&>(r_))) {
            if (std::chrono::steady_clock::now() >= deadline || !pump(20))
                return false;
        }
        return true;
    }

    // Reads standard output from now on, collects everything to the end and
    // returns how the child ended.
    Outcome finish()
    {
        stalled_ = false;
        while (pump(-1)) {
        }
        if (pid_ > 0 && !reaped_) {
            int status = 0;
            waitpid(pid_, &status, 0);
            reaped_ = true;
            r_.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            r_.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        }
        if (r_.out.size() >= filler_)
            r_.out.erase(0, filler_);
        return r_;
    }

private:
    // Leaves `room` bytes free in the pipe.  A pipe is a ring of 4096-byte
    // buffers; a write that does not fit into the last one takes a free
    // buffer.  Shrunk to one buffer (or with all but the last one filled)
    // and the last one filled up to 4096 - room, the pipe takes a write of
    // at most `room` bytes and makes a longer one wait.
    void stallPipe(int fd, std::size_t room)
    {
        fcntl(fd, F_SETPIPE_SZ, 4096);
        const int capacity = fcntl(fd, F_GETPIPE_SZ);
        const std::size_t size = capacity > 0 ? static_cast<std::size_t>(capacity) : 65536;
        const std::string full(size - 4096, '\0');
        const std::string part(4096 - std::min<std::size_t>(room, 4096), '\0');
        for (const std::string* fill : {&full, &part})
            if (!fill->empty() && write(fd, fill->data(), fill->size()) > 0)
                filler_ += fill->size();
    }

    [[noreturn]] static void child(const Command& c, int (&in)[2], int (&out)[2], int (&err)[2])
    {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            if (fd > 2)
                close(fd);
        if (!c.stdoutPath.empty()) {
            const int fd =
                open(c.stdoutPath.c_str(),
                     O_WRONLY | O_CREAT | (c.stdoutTruncates ? O_TRUNC : O_APPEND), 0644);
            if (fd < 0)
                _exit(125);
            dup2(fd, 1);
            close(fd);
        }
        if (c.stderrToStdout)
            dup2(1, 2);
        if (!c.stderrPath.empty()) {
            const int fd = open(c.stderrPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (fd < 0)
                _exit(125);
            dup2(fd, 2);
            close(fd);
        }
        if (chdir(c.cwd.c_str()) != 0)
            _exit(126);
        if (c.fileSizeLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(c.fileSizeLimit),
                               static_cast<rlim_t>(c.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (c.openFilesLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(c.openFilesLimit),
                               static_cast<rlim_t>(c.openFilesLimit)};
            setrlimit(RLIMIT_NOFILE, &limit);
        }
        if (c.unprivileged && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(runnerCannotDropPrivileges);
        if (c.closeStdout)
            close(1);
        if (c.closeStdin)
            close(0);
        if (c.memoryLimit != 0) {
            const rlimit limit{c.memoryLimit, c.memoryLimit};
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(125);
        }
        if (c.closeStderr)
            close(2);
        signal(SIGPIPE, SIG_DFL);
        std::vector<char*> args;
        for (const auto& a : c.argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }

    // One round of feeding and reading, waiting at most timeoutMs (-1: no
    // limit).  Returns false once there is nothing left to feed or read.
    bool pump(int timeoutMs)
    {
        const int out = stalled_ ? -1 : out_;
        if (out < 0 && err_ < 0 && in_ < 0)
            return false;
        if (stalled_ && err_ < 0 && in_ < 0) {
            // Only the stalled console is left: nothing to wait on but time.
            poll(nullptr, 0, timeoutMs);
            return true;
        }
        pollfd fds[3] = {{out, POLLIN, 0}, {err_, POLLIN, 0}, {in_, POLLOUT, 0}};
        const sighandler_t oldPipe = signal(SIGPIPE, SIG_IGN);
        const int ready = poll(fds, 3, timeoutMs);
        if (ready < 0 && errno != EINTR) {
            signal(SIGPIPE, oldPipe);
            return false;
        }
        for (int i = 0; i < 2 && ready > 0; ++i) {
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            char buf[4096];
            const ssize_t got = read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                (i == 0 ? r_.out : r_.err).append(buf, static_cast<std::size_t>(got));
            } else {
                close(fds[i].fd);
                (i == 0 ? out_ : err_) = -1;
            }
        }
        if (in_ >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const ssize_t put = write(in_, input_.data() + fed_, input_.size() - fed_);
            if (put > 0)
                fed_ += static_cast<std::size_t>(put);
            if (put < 0 || fed_ == input_.size()) {
                close(in_);
                in_ = -1;
            }
        }
        signal(SIGPIPE, oldPipe);
        return true;
    }

    std::string input_;
    std::size_t fed_ = 0;
    pid_t pid_ = -1;
    bool reaped_ = false;
    int in_ = -1, out_ = -1, err_ = -1;
    bool stalled_ = false;
    std::size_t filler_ = 0;
    Outcome r_;
};

// Runs the command to its end and returns what it wrote and how it ended.
inline Outcome runCommand(const Command& c) { return Running(c).finish(); }

// The words that run a built program: the emulator's, then its path.
inline std::vector<std::string> programWords(const std::string& path)
{
    std::vector<std::string> words = emulator();
    words.push_back(path);
    return words;
}

#ifdef FFTBENCH_RUNS
// The run of a program that the test session made once (the programs_runs
// fixture: tests/run_program.cmake), read back.
struct MadeRun {
    std::string console;
    std::string err;
    std::string log;
    int status = -1;
    bool found = false;
};
inline MadeRun madeRun(const std::string& program)
{
    const std::string folder = std::string(FFTBENCH_RUNS) + "/" + program + "/";
    MadeRun r;
    const std::string status = readFile(folder + "status.txt");
    r.found = !status.empty();
    r.status = r.found ? std::atoi(status.c_str()) : -1;
    r.console = readFile(folder + "console.txt");
    r.err = readFile(folder + "stderr.txt");
    r.log = readFile(folder + logformat::logName);
    return r;
}
// For ASSERT_TRUE(run.found) << noRun(...).
inline std::string noRun(const std::string& program)
{
    return "no run of " + program + " in " + FFTBENCH_RUNS + "/" + program +
           ": the test session's setup test runs." + program + " makes it (run through ctest)";
}
#endif

} // namespace testing_support
