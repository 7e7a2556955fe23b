// fftlog: reads the results log that basebench and blockbench append to,
// prints one line per run (or CSV rows) and draws the runs as an SVG chart.
//
// Status: 0 when at least one complete run was read and every output was
// written; 1 when the log cannot be read, no complete run was found, an
// output cannot be written or memory runs out; 2 for a bad command line.
#include "fftlog/logparse.hpp"
#include "fftlog/report.hpp"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <unistd.h>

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
    CLI::App app{"Reads the results log of basebench and blockbench and compares the runs: one "
                 "line per run with the best pass times at 1K, 64K and 1024K, MFLOPS at 1024K "
                 "(5 n log2 n / us) and a verdict on the checks.",
                 "fftlog"};
    std::string file = "FFT-tests.txt";
    bool csv = false;
    std::string svg;
    app.add_option("FILE", file, "results log to read (default: FFT-tests.txt in this folder)")
        ->type_name("");
    app.add_flag("--csv", csv,
                 "write CSV instead of the table: one row per run, size, precision and pass "
                 "(run,date,program,version,cpu,size_k,precision,pass,ms,mflops)");
    app.add_option("--svg", svg, "also draw MFLOPS against size, one line per run and precision")
        ->type_name("FILE")
        ->check([](const std::string& name) {
            return name.empty() ? std::string("the chart's file name is empty") : std::string();
        });
    const bool stdoutOpen = standardStreamsOpen();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    if (!stdoutOpen)
        return cannotWriteStdout(EBADF);

    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "fftlog: cannot read %s: %s\n", file.c_str(), std::strerror(errno));
        return 1;
    }
    // The CSV rows go out as the runs are read; the table waits for its
    // column widths, the chart for all runs.
    fftlog::Output out(stdout);
    fftlog::Table table;
    fftlog::Log kept; // the runs, for the chart
    int complete = 0;
    const fftlog::LogHandlers handlers{[&](fftlog::Run&& run) {
                                           ++complete;
                                           if (csv) {
                                               if (complete == 1)
                                                   out.write(fftlog::csvHeader());
                                               out.write(fftlog::csvRows(run));
                                           } else {
                                               table.add(run);
                                           }
                                           if (!svg.empty())
                                               kept.runs.push_back(std::move(run));
                                       },
                                       [&](fftlog::Warning&& w) {
                                           std::fprintf(stderr, "fftlog: %s\n",
                                                        fftlog::formatWarning(w, file).c_str());
                                       }};
    errno = 0;
    fftlog::readLog(in, handlers);
    const bool readFailed = std::ferror(in) != 0;
    const int readError = errno != 0 ? errno : EIO;
    std::fclose(in);
    if (readFailed) {
        std::fprintf(stderr, "fftlog: cannot read %s: %s\n", file.c_str(),
                     std::strerror(readError));
        return 1;
    }
    if (complete == 0) {
        std::fprintf(stderr, "fftlog: %s: no complete run found\n", file.c_str());
        return 1;
    }

    if (!csv)
        table.write([&](std::string_view s) { out.write(s); });
    if (!out.flush())
        return cannotWriteStdout(out.error());
    if (!svg.empty() && !writeFile(svg, fftlog::formatSvg(kept, file))) {
        std::fprintf(stderr, "fftlog: cannot write %s: %s\n", svg.c_str(), std::strerror(errno));
        return 1;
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
