// fftlog: reads the results log that basebench and blockbench append to,
// prints one line per run (or CSV rows) and draws the runs as an SVG chart.
//
// Status: 0 when at least one complete run was read, 1 when the file cannot
// be read, no complete run was found or the chart cannot be written, 2 for
// a bad command line.
#include "fftlog/logparse.hpp"
#include "fftlog/report.hpp"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The whole file, or false with errno set.
bool readFile(const std::string& path, std::string& text)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    char buf[65536];
    std::size_t got = 0;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, got);
    const bool failed = std::ferror(f) != 0;
    const int error = errno;
    std::fclose(f);
    errno = error;
    return !failed;
}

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

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Reads the results log of basebench and blockbench and compares the runs: one "
                 "line per run with the best pass times at 1K, 64K and 1024K, MFLOPS at 1024K "
                 "(5 n log2 n / us) and a verdict on the check lines.",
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
        ->type_name("FILE");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }

    std::string text;
    if (!readFile(file, text)) {
        std::fprintf(stderr, "fftlog: cannot read %s: %s\n", file.c_str(), std::strerror(errno));
        return 1;
    }
    const fftlog::Log log = fftlog::parseLog(text);
    for (const fftlog::Warning& w : log.warnings)
        std::fprintf(stderr, "fftlog: %s\n", fftlog::formatWarning(w, file).c_str());
    if (log.runs.empty()) {
        std::fprintf(stderr, "fftlog: %s: no complete run found\n", file.c_str());
        return 1;
    }

    const std::string out = csv ? fftlog::formatCsv(log) : fftlog::formatTable(log);
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (!svg.empty() && !writeFile(svg, fftlog::formatSvg(log, file))) {
        std::fprintf(stderr, "fftlog: cannot write %s: %s\n", svg.c_str(), std::strerror(errno));
        return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
