// fftlog_bench FFTLOG [RUNS...]: times fftlog reading clean and damaged logs
// of 1k, 10k and 100k runs (or the counts given) and measures its peak
// memory.  Each log is made with the sample-log generator in a scratch
// folder; fftlog runs as a child process, its table going to a file (so that
// the output's size is known) and its warnings to /dev/null.  Time is the
// best of three runs; peak memory is the child's maximum resident set
// (wait4), also with --csv and with --json.  The damaged logs must cost at most twice as much per
// run as the clean one: the status is 1 when they do not, 2 when a run fails.
#include "fftlog/tools/samplelog.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace sample = fftlog::sample;

struct Measure {
    double seconds = 0;
    double peakMiB = 0;
    double outMiB = 0;
    bool ok = false;
};

double mib(double bytes) { return bytes / (1024.0 * 1024.0); }

// One run of `fftlog [OPTION] log` with standard output to `out`.
Measure runOnce(const std::string& fftlog, const std::string& log, const std::string& out,
                const char* option)
{
    Measure m;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int n = open("/dev/null", O_WRONLY);
        if (o < 0 || n < 0)
            _exit(125);
        dup2(o, 1);
        dup2(n, 2);
        std::vector<char*> argv = {const_cast<char*>(fftlog.c_str())};
        if (option != nullptr)
            argv.push_back(const_cast<char*>(option));
        argv.push_back(const_cast<char*>(log.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return m;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB
    struct stat st {};
    if (stat(out.c_str(), &st) == 0)
        m.outMiB = mib(static_cast<double>(st.st_size));
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return m;
}

Measure best(const std::string& fftlog, const std::string& log, const std::string& out)
{
    Measure b;
    for (int i = 0; i < 3; ++i) {
        const Measure m = runOnce(fftlog, log, out, nullptr);
        if (i == 0 || m.seconds < b.seconds)
            b = m;
        if (!m.ok)
            return m;
    }
    return b;
}

bool writeLog(const std::string& path, int runs, int kind)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    for (int i = 0; i < runs; ++i) {
        const std::string clean = sample::logText(sample::makeRun(i));
        const std::string text =
            kind == 0   ? clean
            : kind == 3 ? (i == 0 ? clean : clean.substr(0, clean.find(logformat::sizeHeading)))
                        : sample::damagedText(i, kind == 1 ? sample::Damage::versionHeading
                                                           : sample::Damage::mixed);
        std::fwrite(text.data(), 1, text.size(), f);
    }
    return std::fclose(f) == 0;
}

// "no reports": one complete run, then runs stopped after their header.
const char* const kinds[] = {"clean", "damaged heading", "mixed damage", "no reports"};

// The logs of `runs` runs of every kind, one line each; returns the worst
// status so far (1: a damaged log costs more than twice the clean one per
// run, 2: a log could not be made or read).
int measureSize(const std::string& fftlog, const std::string& dir, int runs, int status)
{
    double cleanPerRun = 0;
    for (int kind = 0; kind < 4; ++kind) {
        const std::string log = dir + "/log.txt";
        if (!writeLog(log, runs, kind)) {
            std::fprintf(stderr, "fftlog_bench: cannot write %s\n", log.c_str());
            return 2;
        }
        struct stat st {};
        stat(log.c_str(), &st);
        const Measure table = best(fftlog, log, dir + "/out.txt");
        const Measure csv = runOnce(fftlog, log, "/dev/null", "--csv");
        const Measure json = runOnce(fftlog, log, "/dev/null", "--json");
        if (!table.ok || !csv.ok || !json.ok) {
            std::fprintf(stderr, "fftlog_bench: fftlog failed on the %s log of %d runs\n",
                         kinds[kind], runs);
            status = 2;
            continue;
        }
        const double perRun = table.seconds / runs * 1e6;
        if (kind == 0)
            cleanPerRun = perRun;
        const double ratio = perRun / cleanPerRun;
        std::printf("%-16s %7d %9.1f %11.1f %9.2f %10.2f %10.1f %10.1f %11.1f %11.1f\n",
                    kinds[kind], runs, mib(static_cast<double>(st.st_size)), table.seconds * 1e3,
                    perRun, ratio, table.peakMiB, table.outMiB, csv.peakMiB, json.peakMiB);
        std::fflush(stdout);
        if (ratio > 2.0 && status == 0)
            status = 1;
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: fftlog_bench FFTLOG [RUNS...]\n");
        return 2;
    }
    const std::string fftlog = argv[1];
    std::vector<int> counts;
    for (int i = 2; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {1000, 10000, 100000};

    char name[] = "/tmp/fftlog-bench-XXXXXX";
    if (mkdtemp(name) == nullptr) {
        std::perror("fftlog_bench: mkdtemp");
        return 2;
    }
    const std::string dir = name;
    int status = 0;
    std::printf("%-16s %7s %9s %11s %9s %10s %10s %10s %11s %11s\n", "log", "runs", "log MiB",
                "table ms", "us/run", "ratio", "peak MiB", "table MiB", "csv peak", "json peak");
    for (const int runs : counts)
        status = measureSize(fftlog, dir, runs, status);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    if (status == 1)
        std::printf("FAILED: a damaged log costs more than twice as much per run as the clean "
                    "one\n");
    return status;
}
