#include "soak/frame.hpp"

#include "blocked/blocked.hpp"
#include "harness/harness.hpp"
#include "harness/logfile.hpp"
#include "soak/options.hpp"
#include "soak/series.hpp"
#include "soak/text.hpp"
#include "support/soakformat.hpp"
#include "support/support.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace soak {

namespace {

constexpr char program[] = "soakbench";

static_assert(sizeof(Record) <= PIPE_BUF, "a record reaches the watcher in one piece");

Settings settings;
Schedule schedule;
support::Zones zones;
const support::Zones noZones{};
Layout layout;
volatile std::sig_atomic_t stopSignal = 0;

void onStop(int signal) { stopSignal = signal; }
void onWorkerStop(int) { stopWorker = 1; }

void handle(int signal, void (*handler)(int))
{
    struct sigaction a {};
    a.sa_handler = handler;
    sigemptyset(&a.sa_mask);
    sigaction(signal, &a, nullptr);
}

// MemAvailable of /proc/meminfo in bytes, or 0 where it cannot be read.
std::size_t memoryAvailable()
{
    static char text[8192];
    const int fd = open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0)
        return 0;
    text[got] = '\0';
    const char* line = std::strstr(text, "MemAvailable:");
    unsigned long long kib = 0;
    if (line == nullptr || std::sscanf(line, "MemAvailable: %llu kB", &kib) != 1)
        return 0;
    return static_cast<std::size_t>(std::min<unsigned long long>(kib, SIZE_MAX / 1024) * 1024);
}

bool enoughMemory()
{
    const std::size_t needed = neededBytes(settings), available = memoryAvailable();
    if (available == 0 || available >= needed)
        return true;
    std::fprintf(harness::messages(),
                 "%s: the soak needs %zu MiB of memory (%zu MiB for each of %d processors, %zu "
                 "MiB shared), but this machine has only %zu MiB available\n",
                 program, needed >> 20, workerBytes(settings) >> 20, settings.cpuCount,
                 sharedBytes(settings) >> 20, available >> 20);
    return false;
}

[[noreturn]] void workerProcess(const Transforms& transforms, int w, int fd, int logFd)
{
    handle(SIGINT, SIG_IGN);
    handle(SIGHUP, SIG_IGN);
    handle(SIGTERM, onWorkerStop);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(logFd);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(settings.cpus[w], &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) {
        Record r{};
        r.worker = w;
        r.last = true;
        r.error = errno;
        _exit(write(fd, &r, sizeof r) == sizeof r ? 0 : 1);
    }
    blocked::setupArena();
    blocked::prefaultArena();
    const bool sent = runWorker(schedule, transforms, w, settings.cpus[w], w == 0 ? zones : noZones,
                                fd, settings.plant);
    _exit(sent ? 0 : 1);
}

struct Workers {
    int count = 0;
    pid_t pid[maxWorkers] = {};
    int fd = -1;
};

// One process per chosen processor, all writing to one pipe.
bool startWorkers(const Transforms& transforms, std::FILE* log, Workers& workers)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        harness::reportFailure(program, "the workers", "make a pipe to", errno);
        return false;
    }
    std::fflush(nullptr);
    for (int w = 0; w < settings.cpuCount; ++w) {
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            workerProcess(transforms, w, fds[1], fileno(log));
        }
        if (pid < 0) {
            harness::reportFailure(program, "the workers", "start", errno);
            for (int v = 0; v < workers.count; ++v)
                kill(workers.pid[v], SIGKILL);
            close(fds[0]);
            close(fds[1]);
            return false;
        }
        workers.pid[workers.count++] = pid;
    }
    close(fds[1]);
    workers.fd = fds[0];
    return true;
}

// What the watcher writes to and keeps.
struct Watch {
    Watch(std::FILE* l, std::FILE* c, harness::Output& lo, harness::Output& co)
        : log(l), console(c), logOutput(lo), consoleOutput(co)
    {}
    std::FILE* log;
    std::FILE* console; // null where standard output is the log
    harness::Output& logOutput;
    harness::Output& consoleOutput;
    Gatherer gatherer{schedule, zones, layout};
    Summary summary{zones};
    Progress progress;
    bool headed = false;
    bool lost = false;
    int every = soakformat::plainEvery;
    Stop stop;
};

int secondNow()
{
    timespec now{};
    support::readClock(CLOCK_MONOTONIC, &now);
    return static_cast<int>(std::floor(support::interval(schedule.loadStart, now)));
}

void emit(Watch& watch, const Second& s)
{
    if (!watch.headed) {
        std::fputs(policiesText(layout), watch.log);
        std::fputs(headingText(layout), watch.log);
        watch.headed = true;
    }
    watch.summary.add(s);
    std::fputs(rowText(layout, settings, s), watch.log);
    watch.logOutput.flush("write the series");
    watch.progress.add(s);
    if (watch.console != nullptr && (s.second + settings.idleSeconds + 1) % watch.every == 0) {
        std::fputs(watch.progress.line(s.second, watch.summary.result().wrong), watch.console);
        watch.consoleOutput.flush("write the progress");
    }
}

const char* signalName(int signal)
{
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
}

void stopAll(const Workers& workers, Watch& watch, const char* by)
{
    if (watch.stop.by[0] != '\0')
        return;
    std::snprintf(watch.stop.by, sizeof watch.stop.by, "%s", by);
    watch.stop.second = secondNow();
    for (int w = 0; w < workers.count; ++w)
        kill(workers.pid[w], SIGTERM);
}

// A worker gone without its last record: the soak cannot go on.
void lose(const Workers& workers, Watch& watch, int w, const char* why)
{
    std::fprintf(harness::messages(), "%s: the worker on processor %d ended: %s\n", program,
                 settings.cpus[w], why);
    watch.lost = true;
    watch.gatherer.ended(w);
    char by[64];
    std::snprintf(by, sizeof by, "the end of the worker on processor %d", settings.cpus[w]);
    stopAll(workers, watch, by);
}

void take(const Workers& workers, Watch& watch, const Record& r)
{
    if (r.error == 0) {
        watch.gatherer.add(r);
        return;
    }
    char why[128];
    std::snprintf(why, sizeof why, "cannot pin it to its processor: %s", std::strerror(r.error));
    lose(workers, watch, r.worker, why);
}

void reap(Workers& workers, Watch& watch, int options)
{
    int status = 0;
    for (pid_t pid; (pid = waitpid(-1, &status, options)) > 0;) {
        int w = 0;
        while (w < workers.count && workers.pid[w] != pid)
            ++w;
        if (w == workers.count)
            continue;
        workers.pid[w] = -1;
        char why[96];
        if (WIFSIGNALED(status))
            std::snprintf(why, sizeof why, "killed by signal %d (%s)", WTERMSIG(status),
                          strsignal(WTERMSIG(status)));
        else if (WEXITSTATUS(status) != 0)
            std::snprintf(why, sizeof why, "could not send its seconds (status %d)",
                          WEXITSTATUS(status));
        if (WIFSIGNALED(status) || WEXITSTATUS(status) != 0)
            lose(workers, watch, w, why);
    }
}

// Gathers the workers' records until every worker has closed the pipe.
void gather(Workers& workers, Watch& watch)
{
    static Second s;
    for (;;) {
        if (stopSignal != 0)
            stopAll(workers, watch, signalName(stopSignal));
        pollfd p{workers.fd, POLLIN, 0};
        const int ready = poll(&p, 1, 250);
        if (ready > 0) {
            Record r;
            const ssize_t n = read(workers.fd, &r, sizeof r);
            if (n == 0)
                break;
            if (n == static_cast<ssize_t>(sizeof r))
                take(workers, watch, r);
        }
        reap(workers, watch, WNOHANG);
        while (watch.gatherer.next(s))
            emit(watch, s);
    }
    close(workers.fd);
    reap(workers, watch, 0);
    for (int w = 0; w < workers.count; ++w)
        watch.gatherer.ended(w);
    while (watch.gatherer.next(s))
        emit(watch, s);
}

// The host block, the header line, the settings and the zones: to the log
// (and its first lines to the console) before the first worker starts.
void writeStart(std::FILE* log, std::FILE* console)
{
    support::getDetails("/proc/cpuinfo", "/proc/version");
    support::local_time();
    harness::writeHeader(log, harness::Copy::log, soakformat::title);
    std::fputs(settingsText(settings), log);
    std::fputs(zonesText(layout, zones), log);
    if (console != nullptr) {
        std::fprintf(console, logformat::headerFormat, soakformat::title, support::timeday);
        std::fputs(settingsText(settings), console);
    }
}

void makeSchedule()
{
    schedule.idleSeconds = settings.idleSeconds;
    schedule.loadSeconds = settings.loadSeconds;
    schedule.coolSeconds = settings.coolSeconds;
    schedule.taskCount = settings.taskCount;
    int maxP[logformat::precisions] = {};
    for (int t = 0; t < settings.taskCount; ++t) {
        schedule.tasks[t] = settings.tasks[t];
        maxP[settings.tasks[t].precision] =
            std::max(maxP[settings.tasks[t].precision], settings.tasks[t].p);
    }
    makeMasters(maxP[0], maxP[1]);
    layout.workers = settings.cpuCount;
    std::copy(settings.cpus, settings.cpus + settings.cpuCount, layout.cpus);
    // The workers start their first second a quarter of a second from now.
    support::readClock(CLOCK_MONOTONIC, &schedule.loadStart);
    schedule.loadStart.tv_sec += settings.idleSeconds;
    schedule.loadStart.tv_nsec += 250'000'000;
    if (schedule.loadStart.tv_nsec >= 1'000'000'000) {
        schedule.loadStart.tv_nsec -= 1'000'000'000;
        ++schedule.loadStart.tv_sec;
    }
}

// The summary to the log, then to the console; the lines for stderr; the
// status.
int finish(Watch& watch)
{
    support::local_time();
    const Result r = watch.summary.result();
    const char* summary = summaryText(r, settings, watch.stop);
    std::fprintf(watch.log, "%s\n", summary);
    watch.logOutput.flush("write the summary");
    if (watch.console != nullptr) {
        std::fputs(summary, watch.console);
        watch.consoleOutput.flush("write the summary");
    }
    watch.consoleOutput.finish();
    if (watch.stop.by[0] != '\0')
        std::fprintf(harness::messages(),
                     "%s: stopped by %s at %d s: the log keeps the seconds "
                     "so far and the summary says so\n",
                     program, watch.stop.by, watch.stop.second);
    if (r.wrong > 0)
        std::fprintf(harness::messages(),
                     "%s: wrong results: %llu of %llu transforms, the first named in the summary\n",
                     program, r.wrong, r.checked);
    watch.logOutput.close();
    int status = harness::statusOk;
    if (watch.logOutput.failed() || watch.consoleOutput.failed())
        status = harness::statusWriteFailed;
    if (watch.stop.by[0] != '\0')
        status = harness::statusLogUnopened;
    return r.wrong > 0 ? harness::statusWrongResult : status;
}

int runSoak(const Transforms& transforms, std::FILE* log, bool consoleCopy)
{
    harness::Output logOutput(program, soakformat::logName, log, harness::Output::Report::atOnce);
    harness::Output console(program, "standard output", stdout, harness::Output::Report::atEnd);
    if (!enoughMemory()) {
        logOutput.close();
        return harness::statusLogUnopened;
    }
    support::readZones("", zones);
    makeSchedule();
    // Static, as all the soak's working storage: the gathered seconds are
    // large.
    static Watch watch{log, consoleCopy ? stdout : nullptr, logOutput, console};
    if (isatty(STDOUT_FILENO))
        watch.every = soakformat::terminalEvery;
    writeStart(log, watch.console);
    logOutput.flush("write the header");
    console.flush("write the header");
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        handle(signal, onStop);
    static Workers workers;
    if (!startWorkers(transforms, log, workers)) {
        logOutput.close();
        return harness::statusLogUnopened;
    }
    gather(workers, watch);
    return std::max(finish(watch), watch.lost ? int{harness::statusLogUnopened} : 0);
}

} // namespace

int soakMain(int argc, const char* const* argv, const Transforms& transforms)
{
    if (!harness::guardStandardStreams(program))
        return harness::statusLogUnopened;
    harness::ignoreWriteSignals();
    const int status = readOptions(argc, argv, settings);
    if (status >= 0)
        return status;
    std::FILE* log = harness::openLog(program, soakformat::logName);
    if (log == nullptr)
        return harness::statusLogUnopened;
    // The load starts once this soak has the log to itself: two soaks in
    // one folder neither mix their texts nor load the processors at once.
    if (!harness::lockLog(program, log, soakformat::logName)) {
        std::fclose(log);
        return harness::statusLogUnopened;
    }
    const bool consoleCopy = !harness::stdoutIsLog(program, log, soakformat::logName);
    return runSoak(transforms, log, consoleCopy);
}

} // namespace soak
