// fftlog: reads the results logs that basebench and blockbench append to,
// prints one line per run (or CSV rows, JSON or Markdown), compares two
// selections of runs, draws the runs or the comparison as an SVG chart, and
// writes all of it as one HTML page.
// The exit statuses are listed in docs/fftlog.md.
#include "fftlog/read/input.hpp"
#include "fftlog/read/kind.hpp"
#include "fftlog/read/reader.hpp"
#include "fftlog/runset.hpp"
#include "fftlog/select.hpp"
#include "fftlog/soakcommand.hpp"
#include "fftlog/text/textutil.hpp"
#include "fftlog/write/chartfile.hpp"
#include "fftlog/write/formats.hpp"
#include "fftlog/write/soakwriter.hpp"
#include "fftlog/write/writer.hpp"
#include "support/logformat.hpp"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Options {
    std::vector<std::string> files;
    std::vector<std::string> sides; // --compare A B
    // The file of each of fftlog::fileFormats(), "" where none is asked for.
    std::vector<std::string> toFiles = std::vector<std::string>(fftlog::fileFormats().size());
    bool machineByFolder = false;
    fftlog::MakeWriter make = fftlog::formats().front().make;
    std::string format = fftlog::formats().front().name;
    bool wide = false;
    // What was read of each log already, to tell its kind (kind.hpp).
    std::vector<std::string> starts;
};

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

// --wide, and the file of each format written to a file (--svg, --html).
void addOutputOptions(CLI::App& app, Options& options)
{
    app.add_flag("--wide", options.wide,
                 "the table with every column (start, CPU, file:line, MFLOPS), as wide as they "
                 "are; by default it fits 100 columns");
    for (std::size_t k = 0; k < fftlog::fileFormats().size(); ++k) {
        const fftlog::FileFormat& f = fftlog::fileFormats()[k];
        app.add_option(f.flag, options.toFiles[k], f.help)
            ->type_name("FILE")
            ->check([&f](const std::string& name) {
                return name.empty() ? "the " + f.what + "'s file name is empty" : std::string();
            });
    }
}

// Parses the command line into `options`; returns -1 to go on, else the
// status to end with (0 after --help, 2 for a bad command line).
int parseCommandLine(int argc, char** argv, Options& options)
{
    const std::string last = fftlog::sizeLabel(logformat::lastRow);
    CLI::App app{"Reads the results logs of basebench and blockbench and compares the runs: one "
                 "line per run with the best pass times at 1K, 64K and " +
                     last + ", the spread and a verdict on the checks (--wide: also MFLOPS at " +
                     last +
                     ", 5 n log2 n / us); or, with --compare, two "
                     "selections of runs size by size with a Mann-Whitney U test over the passes.",
                 "fftlog"};
    app.add_option("FILE", options.files,
                   "results logs to read (default: FFT-tests.txt in this folder), or soakbench's "
                   "soak logs (FFT-soak.txt), told apart by their content; runs are numbered on "
                   "across the files")
        ->type_name("");
    std::vector<CLI::Option*> flags;
    for (const fftlog::Format& format : fftlog::formats()) {
        if (format.flag.empty())
            continue;
        CLI::Option* flag = app.add_flag_callback(
            format.flag,
            [&options, &format] {
                options.make = format.make;
                options.format = format.name;
            },
            format.help);
        for (CLI::Option* other : flags)
            flag->excludes(other);
        flags.push_back(flag);
    }
    addOutputOptions(app, options);
    app.add_flag("--machine-by-folder", options.machineByFolder,
                 "name each run's machine by the folder its log is in (logs/pi2-a/FFT-tests.txt: "
                 "pi2-a; two folders of one name by as much of their paths as tells them apart: "
                 "a/pi, b/pi) instead of by its CPU and kernel, so that identical boards stay "
                 "apart (a board of several kinds of core: a machine per kind, pi2-a "
                 "[Cortex-A15]); machine:TEXT then also matches that name");
    app.add_option("--compare", options.sides,
                   "compare runs A with runs B; each side is comma-separated run numbers and "
                   "ranges (1-3,7), file:PATH, program:NAME, machine:TEXT (a part of the CPU "
                   "name or kernel line: a board's runs on every kind of core) and kind:NAME "
                   "(the kind of core that ran them, whole: kind:cortex-a7, kind:mixed for runs "
                   "that moved between kinds); terms of one sort add runs, terms of different "
                   "sorts narrow the choice")
        ->expected(2)
        ->allow_extra_args(false)
        ->type_name("SIDE");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    if (options.files.empty())
        options.files.push_back(logformat::logName);
    return -1;
}

// Reads every log into `set`, handing each complete run to the writers as it
// is read and keeping in the set the runs that the comparison or the chart
// need.  Returns the number of complete runs; `readFailed` tells of a log
// that could not be read to its end.
// The logs are opened one at a time, so that any number of them can be read
// within the limit on open files; one that can no longer be opened (removed
// since openInputs saw it) is a read that failed.
int readInputs(const std::vector<std::string>& files, const std::vector<std::string>& starts,
               fftlog::RunSet& set, const std::vector<fftlog::Writer*>& writers,
               const std::vector<fftlog::Selector>& sides, bool keepAll, bool& readFailed)
{
    std::vector<fftlog::Matcher> takers(sides.begin(), sides.end());
    int complete = 0;
    for (std::size_t k = 0; k < files.size(); ++k) {
        const std::string& file = files[k];
        const std::size_t f = fftlog::addFile(set, file);
        fftlog::Input input;
        if (!fftlog::openInput(file, input)) {
            readFailed = true;
            continue;
        }
        auto report = [&](const fftlog::Warning& w, bool leftOut) {
            std::fprintf(stderr, "fftlog: %s\n", fftlog::formatWarning(w, file, leftOut).c_str());
        };
        const fftlog::LogHandlers handlers{[&](fftlog::Run&& run) {
                                               ++complete;
                                               fftlog::Entry e = fftlog::place(set, std::move(run));
                                               for (fftlog::Writer* writer : writers)
                                                   writer->run(set, e);
                                               bool keep = keepAll;
                                               for (fftlog::Matcher& takes : takers)
                                                   keep = keep || takes(set, e);
                                               if (keep)
                                                   set.entries.push_back(std::move(e));
                                           },
                                           [&](fftlog::Warning&& w) {
                                               // Only the last run of a log that a benchmark holds
                                               // can be the one still going on.
                                               if (input.inUse && w.atEnd)
                                                   w.what =
                                                       "in progress (a benchmark holds the log)";
                                               report(w, true);
                                               fftlog::addWarning(set, {f, std::move(w)});
                                           },
                                           [&](fftlog::Warning&& note) { report(note, false); }};
        errno = 0;
        const fftlog::ReadSummary summary = fftlog::readLog(input.stream, starts[k], handlers);
        const bool failed = std::ferror(input.stream) != 0;
        const int readError = errno != 0 ? errno : EIO;
        std::fclose(input.stream);
        input.stream = nullptr;
        if (failed) {
            // What was read is written, well-formed; the status says that
            // a log was not read to its end.
            std::fprintf(stderr, "fftlog: cannot read %s: %s\n", fftlog::printable(file).c_str(),
                         std::strerror(readError));
            readFailed = true;
        }
        fftlog::endFile(set, summary.runsFound);
    }
    return complete;
}

bool parseSides(const Options& options, std::vector<fftlog::Selector>& sides)
{
    for (std::size_t k = 0; k < sides.size(); ++k) {
        std::string error;
        if (!fftlog::parseSelector(options.sides[k], sides[k], error)) {
            std::fprintf(stderr, "fftlog: --compare %s: %s\n", k == 0 ? "A" : "B", error.c_str());
            return false;
        }
    }
    return true;
}

// A chart or page never replaces a log read or a file that is not its own
// kind, and no two of them go to one file.
bool filesAllowed(Options& options)
{
    for (std::size_t k = 0; k < options.toFiles.size(); ++k) {
        std::string& path = options.toFiles[k];
        if (path.empty())
            continue;
        const fftlog::FileFormat& f = fftlog::fileFormats()[k];
        std::string refusal = fftlog::chartRefusal(path, options.files, f.own());
        const std::string target = fftlog::chartTarget(path);
        for (std::size_t before = 0; before < k && refusal.empty(); ++before)
            if (!options.toFiles[before].empty() &&
                fftlog::sameTarget(options.toFiles[before], target))
                refusal = "is the file of " + fftlog::fileFormats()[before].flag +
                          " too: name a file of its own for each";
        if (!refusal.empty()) {
            std::fprintf(stderr, "fftlog: %s %s: %s\n", f.flag.c_str(),
                         fftlog::printable(path).c_str(), refusal.c_str());
            return false;
        }
        path = target;
    }
    return true;
}

// Whether every log can be opened, each opened and closed again: a missing
// log is found before anything is written.  Each tells its kind by its start.
bool openInputs(Options& options, std::vector<fftlog::LogKind>& kinds)
{
    for (const std::string& file : options.files) {
        fftlog::Input input;
        if (!fftlog::openInput(file, input))
            return false;
        std::string start;
        kinds.push_back(fftlog::readKind(input.stream, start));
        options.starts.push_back(fftlog::keptStart(input.stream, std::move(start)));
        std::fclose(input.stream);
    }
    return true;
}

// Where the output goes: the chosen format's writer on standard output
// and, with --svg or --html, their writers into memory.
struct Outputs {
    fftlog::CheckedStream out{stdout};
    std::unique_ptr<fftlog::Writer> writer;
    std::vector<std::string> texts; // of each file format
    std::vector<std::unique_ptr<fftlog::Writer>> fileWriters;
    std::vector<fftlog::Writer*> all;
    bool keepAll = false; // the set keeps every run, not only those compared
};

void openOutputs(const Options& options, Outputs& o)
{
    const bool comparing = !options.sides.empty();
    fftlog::WriterOptions writing{options.files.size() > 1, comparing,
                                  fftlog::joined(options.files)};
    writing.wide = options.wide;
    o.writer = options.make([&o](std::string_view s) { o.out.write(s); }, writing);
    o.all = {o.writer.get()};
    o.texts.resize(options.toFiles.size());
    for (std::size_t k = 0; k < options.toFiles.size(); ++k) {
        if (options.toFiles[k].empty())
            continue;
        const fftlog::FileFormat& f = fftlog::fileFormats()[k];
        std::string& text = o.texts[k];
        o.fileWriters.push_back(f.make([&text](std::string_view s) { text += s; }, writing));
        o.all.push_back(o.fileWriters.back().get());
        o.keepAll = o.keepAll || !comparing || f.everyRun;
    }
}

// Each file asked for, written whole or not at all.
bool writeFiles(const Options& options, const Outputs& o)
{
    for (std::size_t k = 0; k < options.toFiles.size(); ++k) {
        const std::string& path = options.toFiles[k];
        if (!path.empty() && !fftlog::writeChart(path, o.texts[k])) {
            std::fprintf(stderr, "fftlog: cannot write %s: %s\n", fftlog::printable(path).c_str(),
                         std::strerror(errno));
            return false;
        }
    }
    return true;
}

// A side that selects no run ends the comparison: the writer closes what
// it began.  Returns false then.
bool sidesSelect(const Options& options, const fftlog::Comparison& comparison,
                 const fftlog::RunSet& set, Outputs& o)
{
    for (std::size_t k = 0; k < 2; ++k)
        if ((k == 0 ? comparison.a : comparison.b).empty()) {
            std::fprintf(stderr, "fftlog: --compare %s: '%s' selects no run\n", k == 0 ? "A" : "B",
                         fftlog::printable(options.sides[k]).c_str());
            o.writer->end(set, nullptr);
            o.out.flush();
            return false;
        }
    return true;
}

// Reads the logs, compares, and ends every writer; returns the status.
int writeOutputs(const Options& options, const std::vector<fftlog::Selector>& sides)
{
    const bool comparing = !options.sides.empty();
    Outputs o;
    openOutputs(options, o);
    fftlog::RunSet set;
    if (options.machineByFolder)
        fftlog::nameByFolder(set, options.files);
    bool readFailed = false;
    if (readInputs(options.files, options.starts, set, o.all, sides, o.keepAll, readFailed) == 0) {
        if (!readFailed)
            std::fprintf(stderr, "fftlog: %s: no complete run found\n",
                         fftlog::printable(fftlog::joined(options.files)).c_str());
        o.writer->noRun(set);
        return o.out.flush() ? 1 : cannotWriteStdout(o.out.error());
    }
    fftlog::Comparison comparison;
    if (comparing) {
        comparison = fftlog::compare(set, sides[0], sides[1]);
        if (!sidesSelect(options, comparison, set, o))
            return 1;
    }
    for (fftlog::Writer* w : o.all)
        w->end(set, comparing ? &comparison : nullptr);
    if (!o.out.flush())
        return cannotWriteStdout(o.out.error());
    if (!writeFiles(options, o))
        return 1;
    return readFailed ? 1 : 0;
}

// The soak logs: read, compared and written by soakcommand.hpp, through the
// same standard output and files.
int writeSoakOutputs(const Options& options, const std::vector<fftlog::Selector>& sides)
{
    Outputs o;
    bool files = false;
    const int status = fftlog::writeSoaks(
        {options.files, options.starts, options.sides, sides, options.toFiles,
         options.machineByFolder, options.format, options.wide},
        [&o](std::string_view s) { o.out.write(s); }, o.texts, files);
    if (!o.out.flush())
        return cannotWriteStdout(o.out.error());
    if (files && !writeFiles(options, o))
        return 1;
    return status;
}

// A soak log is read by the soak forms of the formats; the logs are of one
// kind.  Returns -1 to go on, else the status to end with.
int oneKind(const Options& options, const std::vector<fftlog::LogKind>& kinds, bool& soak)
{
    std::string refusal;
    const fftlog::LogKind kind = fftlog::commonKind(options.files, kinds, refusal);
    if (!refusal.empty()) {
        std::fprintf(stderr, "fftlog: %s\n", refusal.c_str());
        return 2;
    }
    soak = kind == fftlog::LogKind::soak;
    if (soak && fftlog::soakFormat(options.format) == nullptr) {
        std::fprintf(stderr, "fftlog: --%s takes results logs, and %s is a soak log\n",
                     options.format.c_str(),
                     fftlog::printable(fftlog::joined(options.files)).c_str());
        return 2;
    }
    return -1;
}

int fftlogMain(int argc, char** argv)
{
    Options options;
    const bool stdoutOpen = standardStreamsOpen();
    if (const int status = parseCommandLine(argc, argv, options); status >= 0)
        return status;
    if (!stdoutOpen)
        return cannotWriteStdout(EBADF);
    std::vector<fftlog::Selector> sides(options.sides.size());
    if (!parseSides(options, sides) || !filesAllowed(options))
        return 2;
    // Every log is opened before anything is written.
    std::vector<fftlog::LogKind> kinds;
    if (!openInputs(options, kinds))
        return 1;
    bool soak = false;
    if (const int status = oneKind(options, kinds, soak); status >= 0)
        return status;
    return soak ? writeSoakOutputs(options, sides) : writeOutputs(options, sides);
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
