// fftlog: reads the results logs that basebench and blockbench append to,
// prints one line per run (or CSV rows, or JSON), compares two selections of
// runs, and draws the runs or the comparison as an SVG chart.
//
// Status: 0 when at least one complete run was read and every output was
// written; 1 when a log cannot be read, no complete run was found, a side of
// --compare selects no run, an output cannot be written or memory runs out;
// 2 for a bad command line.
#include "fftlog/chart.hpp"
#include "fftlog/compare.hpp"
#include "fftlog/json.hpp"
#include "fftlog/logparse.hpp"
#include "fftlog/report.hpp"
#include "fftlog/runset.hpp"
#include "fftlog/textutil.hpp"
#include "support/logformat.hpp"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Writes a chart: into a new file beside `path`, flushed to the disk, then
// renamed into place, so that a full disk or a failure half-way leaves the
// old file (or none) and never a part of a chart.  False with errno set.
bool writeChart(const std::string& path, const std::string& text)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = folder + (slash == std::string::npos ? "/" : "") + "." + base + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    const mode_t mask = umask(0);
    umask(mask);
    bool ok = fchmod(fd, 0666 & ~mask) == 0;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<std::size_t>(n);
        else if (n == 0)
            errno = ENOSPC;
    }
    ok = ok && fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0)
        return true;
    if (ok)
        error = errno;
    unlink(temp.c_str());
    errno = error;
    return false;
}

// Whether the chart may go to `path`: it must not be one of the logs read
// (the same file by any name), and a file already there must be a chart
// (an empty file holds nothing to lose).  Returns the reason when it may not.
std::string chartRefusal(const std::string& path, const std::vector<std::string>& files)
{
    struct stat target {};
    if (stat(path.c_str(), &target) != 0)
        return {}; // a new file, or one that the write will name the failure of
    for (const std::string& file : files) {
        struct stat input {};
        if (stat(file.c_str(), &input) == 0 && input.st_dev == target.st_dev &&
            input.st_ino == target.st_ino)
            return "is the log " + fftlog::printable(file) +
                   ", which fftlog reads; the chart never replaces a log: name another file";
    }
    if (!S_ISREG(target.st_mode))
        return "is not a regular file; the chart goes to a new file or over an SVG chart";
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return std::string("cannot be read to see whether it is a chart: ") + std::strerror(errno);
    char start[8] = {};
    const std::size_t n = std::fread(start, 1, sizeof start, f);
    std::fclose(f);
    const std::string_view head(start, n);
    if (n == 0 || head.substr(0, 5) == "<?xml" || head.substr(0, 4) == "<svg")
        return {};
    return "exists and is not an SVG chart; name another file, or remove it first";
}

// A log opened for reading, with whether a benchmark holds it: the programs
// hold an exclusive lock on the log while they run, so a shared lock that
// cannot be had means that its last run may still be going on.
struct Input {
    std::string name;
    std::FILE* stream = nullptr;
    bool inUse = false;
};

bool openInput(const std::string& name, Input& input)
{
    input.name = name;
    input.stream = std::fopen(name.c_str(), "rb");
    struct stat st {};
    if (input.stream != nullptr && fstat(fileno(input.stream), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(input.stream);
        input.stream = nullptr;
        errno = EISDIR;
    }
    if (input.stream == nullptr) {
        std::fprintf(stderr, "fftlog: cannot read %s: %s\n", fftlog::printable(name).c_str(),
                     std::strerror(errno));
        return false;
    }
    const int fd = fileno(input.stream);
    if (flock(fd, LOCK_SH | LOCK_NB) == 0)
        flock(fd, LOCK_UN);
    else
        input.inUse = errno == EWOULDBLOCK;
    return true;
}

// Standard input and standard error, when closed, are opened on /dev/null,
// so that no file this program opens takes their place.  Returns false
// when standard output is closed: what would be written there is lost.
bool standardStreamsOpen()
{
    bool out = true;
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        out = out && fd != 1;
        const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
    return out;
}

int cannotWriteStdout(int error)
{
    std::fprintf(stderr, "fftlog: cannot write standard output: %s\n", std::strerror(error));
    return 1;
}

int fftlogMain(int argc, char** argv)
{
    CLI::App app{"Reads the results logs of basebench and blockbench and compares the runs: one "
                 "line per run with the best pass times at 1K, 64K and 1024K, MFLOPS at 1024K "
                 "(5 n log2 n / us) and a verdict on the checks; or, with --compare, two "
                 "selections of runs size by size with a Mann-Whitney U test over the passes.",
                 "fftlog"};
    std::vector<std::string> files;
    bool csv = false;
    bool json = false;
    std::string svg;
    std::vector<std::string> sides;
    app.add_option("FILE", files,
                   "results logs to read (default: FFT-tests.txt in this folder); runs are "
                   "numbered on across the files")
        ->type_name("");
    auto* csvFlag = app.add_flag(
        "--csv", csv,
        "write CSV instead of the table: one row per run, size, precision and pass "
        "(run,date,program,version,cpu,size_k,precision,pass,ms,mflops,file,machine,kernel); "
        "with --compare one row per size and precision");
    app.add_flag("--json", json, "write the runs (and the comparison) as one JSON document")
        ->excludes(csvFlag);
    app.add_option("--svg", svg,
                   "also draw MFLOPS against size (with --compare: the ratio B/A against size)")
        ->type_name("FILE")
        ->check([](const std::string& name) {
            return name.empty() ? std::string("the chart's file name is empty") : std::string();
        });
    app.add_option("--compare", sides,
                   "compare runs A with runs B; each side is comma-separated run numbers and "
                   "ranges (1-3,7), file:PATH, program:NAME and machine:TEXT (a part of the CPU "
                   "name or kernel line); terms of one kind add runs, terms of different kinds "
                   "narrow the choice")
        ->expected(2)
        ->allow_extra_args(false)
        ->type_name("SIDE");
    const bool stdoutOpen = standardStreamsOpen();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    if (!stdoutOpen)
        return cannotWriteStdout(EBADF);
    if (files.empty())
        files.push_back(logformat::logName);

    const bool comparing = !sides.empty();
    fftlog::Selector a;
    fftlog::Selector b;
    if (comparing) {
        std::string error;
        for (std::size_t k = 0; k < 2; ++k)
            if (!fftlog::parseSelector(sides[k], k == 0 ? a : b, error)) {
                std::fprintf(stderr, "fftlog: --compare %s: %s\n", k == 0 ? "A" : "B",
                             error.c_str());
                return 2;
            }
    }
    // The chart goes over a symbolic link's file, not the link.
    if (!svg.empty()) {
        struct stat link {};
        char* real = lstat(svg.c_str(), &link) == 0 && S_ISLNK(link.st_mode)
                         ? realpath(svg.c_str(), nullptr)
                         : nullptr;
        if (real != nullptr) {
            svg = real;
            std::free(real);
        }
        const std::string refusal = chartRefusal(svg, files);
        if (!refusal.empty()) {
            std::fprintf(stderr, "fftlog: --svg %s: %s\n", fftlog::printable(svg).c_str(),
                         refusal.c_str());
            return 2;
        }
    }
    // Every log is opened before anything is written.
    std::vector<Input> inputs(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!openInput(files[i], inputs[i])) {
            for (std::size_t k = 0; k < i; ++k)
                std::fclose(inputs[k].stream);
            return 1;
        }

    // The CSV rows and JSON's runs go out as the runs are read; the table
    // waits for its column widths.  The comparison keeps the runs of its
    // two sides, the chart of the runs every run.
    const bool rowsAsRead = csv && !comparing;
    fftlog::Matcher takenByA(a);
    fftlog::Matcher takenByB(b);
    fftlog::Output out(stdout);
    fftlog::RunSet set;
    fftlog::Table table(files.size() > 1);
    fftlog::JsonWriter jsonOut([&](std::string_view s) { out.write(s); });
    int complete = 0;
    bool readFailed = false;
    for (const Input& input : inputs) {
        const std::string& file = input.name;
        const std::size_t f = fftlog::addFile(set, file);
        auto report = [&](const fftlog::Warning& w, bool leftOut) {
            std::fprintf(stderr, "fftlog: %s\n", fftlog::formatWarning(w, file, leftOut).c_str());
        };
        const fftlog::LogHandlers handlers{
            [&](fftlog::Run&& run) {
                ++complete;
                fftlog::Entry e = fftlog::place(set, std::move(run));
                if (json) {
                    jsonOut.run(set, e);
                } else if (rowsAsRead) {
                    if (complete == 1)
                        out.write(fftlog::csvHeader());
                    out.write(fftlog::csvRows(set, e));
                } else if (!comparing) {
                    table.add(set, e);
                }
                const bool keep = comparing ? takenByA(set, e) || takenByB(set, e) : !svg.empty();
                if (keep)
                    set.entries.push_back(std::move(e));
            },
            [&](fftlog::Warning&& w) {
                // Only the last run of a log that a benchmark holds can be
                // the one still going on.
                if (input.inUse && w.atEnd)
                    w.what = "in progress (a benchmark holds the log)";
                report(w, true);
                if (json)
                    fftlog::addWarning(set, {f, std::move(w)});
            },
            [&](fftlog::Warning&& note) { report(note, false); }};
        errno = 0;
        const fftlog::ReadSummary summary = fftlog::readLog(input.stream, handlers);
        const bool failed = std::ferror(input.stream) != 0;
        const int readError = errno != 0 ? errno : EIO;
        std::fclose(input.stream);
        if (failed) {
            // What was read is written, well-formed; the status says that
            // a log was not read to its end.
            std::fprintf(stderr, "fftlog: cannot read %s: %s\n", fftlog::printable(file).c_str(),
                         std::strerror(readError));
            readFailed = true;
        }
        fftlog::endFile(set, summary.runsFound);
    }
    std::string names;
    for (const std::string& file : files)
        names += (names.empty() ? "" : ", ") + file;
    if (complete == 0) {
        if (!readFailed)
            std::fprintf(stderr, "fftlog: %s: no complete run found\n",
                         fftlog::printable(names).c_str());
        return 1;
    }

    fftlog::Comparison comparison;
    if (comparing) {
        comparison = fftlog::compare(set, a, b);
        for (std::size_t k = 0; k < 2; ++k)
            if ((k == 0 ? comparison.a : comparison.b).empty()) {
                std::fprintf(stderr, "fftlog: --compare %s: '%s' selects no run\n",
                             k == 0 ? "A" : "B", fftlog::printable(sides[k]).c_str());
                if (json) {
                    jsonOut.end(set, nullptr);
                    out.flush();
                }
                return 1;
            }
    }

    if (json)
        jsonOut.end(set, comparing ? &comparison : nullptr);
    else if (comparing)
        out.write(csv ? fftlog::formatComparisonCsv(comparison)
                      : fftlog::formatComparison(set, comparison));
    else if (!csv)
        table.write(set, [&](std::string_view s) { out.write(s); });
    if (!out.flush())
        return cannotWriteStdout(out.error());
    if (!svg.empty()) {
        const std::string chart = comparing ? fftlog::formatCompareSvg(set, comparison, names)
                                            : fftlog::formatSvg(set, names);
        if (!writeChart(svg, chart)) {
            std::fprintf(stderr, "fftlog: cannot write %s: %s\n", fftlog::printable(svg).c_str(),
                         std::strerror(errno));
            return 1;
        }
    }
    return readFailed ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    // A file size limit (ulimit -f) is a write that fails, not a signal that
    // kills.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return fftlogMain(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("fftlog: out of memory\n", stderr);
        return 1;
    }
}
