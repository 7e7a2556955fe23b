// makelog COUNT [FILE]: writes a synthetic results log of COUNT runs (to
// standard output without FILE), for timing fftlog on large logs.
#include "fftlog/tools/samplelog.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: makelog COUNT [FILE]\n");
        return 2;
    }
    char* end = nullptr;
    const long count = std::strtol(argv[1], &end, 10);
    if (*end != '\0' || count < 0 || count > 1000000) {
        std::fprintf(stderr, "makelog: COUNT must be 0 ... 1000000\n");
        return 2;
    }
    std::FILE* out = argc == 3 ? std::fopen(argv[2], "wb") : stdout;
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    for (long i = 0; i < count; ++i) {
        const std::string run =
            fftlog::sample::logText(fftlog::sample::makeRun(static_cast<int>(i)));
        std::fwrite(run.data(), 1, run.size(), out);
    }
    const bool ok =
        std::ferror(out) == 0 && (out == stdout ? std::fflush(out) : std::fclose(out)) == 0;
    return ok ? 0 : 1;
}
