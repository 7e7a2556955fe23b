// corekinds: the kinds of core of this machine, as the programs tell them
// apart (support/cores.hpp), one line each: the kind's name and the
// processors of that kind that this process may run on, as taskset takes
// them ("Cortex-A7: 0-3").  Nothing where the machine has one kind or Linux
// does not tell them apart.  scripts/benchmark.sh runs each program once on
// one processor of each kind.  Takes no options.
#include "support/cores.hpp"

#include <cstdio>
#include <sched.h>

namespace {

support::Cores cores;

// The processors of kind k that this process may run on, as ranges.
void printKind(int k, const cpu_set_t& allowed)
{
    char list[4 * support::maxCpus + 1] = "";
    int used = 0;
    for (int c = 0; c < support::maxCpus; ++c) {
        const auto mine = [&](int cpu) {
            return cpu >= 0 && cpu < support::maxCpus && support::kindOf(cores, cpu) == k &&
                   CPU_ISSET(cpu, &allowed);
        };
        if (!mine(c) || mine(c - 1))
            continue;
        int last = c;
        while (mine(last + 1))
            ++last;
        used += std::snprintf(list + used, sizeof list - static_cast<std::size_t>(used),
                              last > c ? "%s%d-%d" : "%s%d", used > 0 ? "," : "", c, last);
    }
    if (used > 0)
        std::printf("%s: %s\n", cores.name[k], list);
}

} // namespace

int main(int argc, char**)
{
    if (argc > 1) {
        std::fprintf(stderr, "corekinds: takes no options\n");
        return 2;
    }
    support::readCores("", cores);
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (cores.kinds >= 2 && sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        for (int k = 0; k < cores.kinds; ++k)
            printKind(k, allowed);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::perror("corekinds: standard output");
        return 1;
    }
    return 0;
}
