// makelog [--damaged|--damaged-heading] COUNT [FILE]: writes a synthetic
// results log of COUNT runs (to standard output without FILE), for timing
// fftlog on large logs and for the fuzz target's seeds.  --damaged mixes
// the kinds of damage real logs show; --damaged-heading damages the
// "From File /proc/version" heading of every run but the first.
#include "fftlog/tools/samplelog.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    using fftlog::sample::Damage;
    int first = 1;
    int damage = -1;
    if (argc > 1 && std::strcmp(argv[1], "--damaged") == 0)
        damage = static_cast<int>(Damage::mixed);
    else if (argc > 1 && std::strcmp(argv[1], "--damaged-heading") == 0)
        damage = static_cast<int>(Damage::versionHeading);
    if (damage >= 0)
        ++first;
    if (argc - first < 1 || argc - first > 2) {
        std::fprintf(stderr, "usage: makelog [--damaged|--damaged-heading] COUNT [FILE]\n");
        return 2;
    }
    char* end = nullptr;
    const long count = std::strtol(argv[first], &end, 10);
    if (*end != '\0' || count < 0 || count > 1000000) {
        std::fprintf(stderr, "makelog: COUNT must be 0 ... 1000000\n");
        return 2;
    }
    const char* path = argc - first == 2 ? argv[first + 1] : nullptr;
    std::FILE* out = path != nullptr ? std::fopen(path, "wb") : stdout;
    if (out == nullptr) {
        std::perror(path);
        return 1;
    }
    for (long i = 0; i < count; ++i) {
        const int seed = static_cast<int>(i);
        const std::string run =
            damage < 0 ? fftlog::sample::logText(fftlog::sample::makeRun(seed))
                       : fftlog::sample::damagedText(seed, static_cast<Damage>(damage));
        std::fwrite(run.data(), 1, run.size(), out);
    }
    const bool ok =
        std::ferror(out) == 0 && (out == stdout ? std::fflush(out) : std::fclose(out)) == 0;
    if (!ok)
        std::fprintf(stderr, "makelog: cannot write %s\n",
                     path != nullptr ? path : "standard output");
    return ok ? 0 : 1;
}
