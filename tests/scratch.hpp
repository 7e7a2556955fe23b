// What the end-to-end tests share: a scratch folder that is removed
// afterwards, whole-file reads and writes, the emulator prefix of a cross
// build, and one runner of child processes.
#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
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
// has one), its folder, and what its standard streams are.
struct Command {
    std::vector<std::string> argv;
    std::string cwd = ".";
    std::string input;        // standard input, then end of file
    std::string stdoutPath;   // when set, standard output goes to this file (/dev/full ...)
    bool closeStdout = false; // start with descriptor 1 closed
    bool closeStdin = false;  // start with descriptor 0 closed
    // When set, the child's address space in bytes (RLIMIT_AS).
    std::size_t memoryLimit = 0;
};

struct Outcome {
    std::string out;
    std::string err;
    int status = -1; // exit status, or -1 when the process did not exit normally
    int signal = 0;  // the signal that ended it, if one did
};

// Runs the command to its end and returns what it wrote and how it ended.
inline Outcome runCommand(const Command& c)
{
    Outcome r;
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0)
        return r;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            close(fd);
        if (!c.stdoutPath.empty()) {
            const int fd = open(c.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (fd < 0)
                _exit(125);
            dup2(fd, 1);
            close(fd);
        }
        if (c.closeStdout)
            close(1);
        if (c.closeStdin)
            close(0);
        if (chdir(c.cwd.c_str()) != 0)
            _exit(126);
        if (c.memoryLimit != 0) {
            const rlimit limit{c.memoryLimit, c.memoryLimit};
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(125);
        }
        signal(SIGPIPE, SIG_DFL);
        std::vector<char*> args;
        for (const auto& a : c.argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // Feed the input and drain both outputs together, so that no pipe fills.
    std::size_t fed = 0;
    if (c.input.empty()) {
        close(in[1]);
        in[1] = -1;
    } else {
        fcntl(in[1], F_SETFL, O_NONBLOCK);
    }
    const sighandler_t oldPipe = signal(SIGPIPE, SIG_IGN);
    int open = 2;
    while (open > 0 || in[1] >= 0) {
        pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
        if (poll(fds, 3, -1) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            char buf[4096];
            const ssize_t got = read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                (i == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(got));
            } else {
                close(fds[i].fd);
                (i == 0 ? out[0] : err[0]) = -1;
                --open;
            }
        }
        if (in[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const ssize_t put = write(in[1], c.input.data() + fed, c.input.size() - fed);
            if (put > 0)
                fed += static_cast<std::size_t>(put);
            if (put < 0 || fed == c.input.size()) {
                close(in[1]);
                in[1] = -1;
            }
        }
    }
    signal(SIGPIPE, oldPipe);
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return r;
}

// The words that run a built program: the emulator's, then its path.
inline std::vector<std::string> programWords(const std::string& path)
{
    std::vector<std::string> words = emulator();
    words.push_back(path);
    return words;
}

} // namespace testing_support
