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

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool writeFile(const std::string& path, const std::string& text)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    const int error = errno;
    const bool closed = std::fclose(f) == 0;
    if (!written)
        errno = error;
    return written && closed;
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
        files.push_back("FFT-tests.txt");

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
    for (const std::string& file : files) {
        std::FILE* in = std::fopen(file.c_str(), "rb");
        if (in == nullptr) {
            std::fprintf(stderr, "fftlog: cannot read %s: %s\n", file.c_str(),
                         std::strerror(errno));
            return 1;
        }
        const std::size_t f = fftlog::addFile(set, file);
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
                std::fprintf(stderr, "fftlog: %s\n", fftlog::formatWarning(w, file).c_str());
                if (json)
                    set.warnings.push_back({f, std::move(w)});
            }};
        errno = 0;
        const fftlog::ReadSummary summary = fftlog::readLog(in, handlers);
        const bool readFailed = std::ferror(in) != 0;
        const int readError = errno != 0 ? errno : EIO;
        std::fclose(in);
        if (readFailed) {
            std::fprintf(stderr, "fftlog: cannot read %s: %s\n", file.c_str(),
                         std::strerror(readError));
            return 1;
        }
        fftlog::endFile(set, summary.runsFound);
    }
    std::string names;
    for (const std::string& file : files)
        names += (names.empty() ? "" : ", ") + file;
    if (complete == 0) {
        std::fprintf(stderr, "fftlog: %s: no complete run found\n", names.c_str());
        return 1;
    }

    fftlog::Comparison comparison;
    if (comparing) {
        comparison = fftlog::compare(set, a, b);
        for (std::size_t k = 0; k < 2; ++k)
            if ((k == 0 ? comparison.a : comparison.b).empty()) {
                std::fprintf(stderr, "fftlog: --compare %s: '%s' selects no run\n",
                             k == 0 ? "A" : "B", sides[k].c_str());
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
        if (!writeFile(svg, chart)) {
            std::fprintf(stderr, "fftlog: cannot write %s: %s\n", svg.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return fftlogMain(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("fftlog: out of memory\n", stderr);
        return 1;
    }
}
