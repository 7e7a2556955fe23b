#!/bin/sh
# Builds the benchmarks (Release) and runs basebench, then blockbench, in the
# current folder.  Each run prints its report and appends it to
# ./FFT-tests.txt.  First installs what the build needs (cmake, g++, make:
# scripts/packages.txt) with apt-get where it is missing, or names it and
# stops; FFTBENCH_INSTALL=0 turns installing off.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"

. "$root/scripts/packages.sh"
ensurePackages benchmark.sh benchmark || exit 1

cmake -S "$root" --preset release >/dev/null
cmake --build "$build" --target basebench blockbench -j "$(nproc)"

for program in basebench blockbench; do
    if [ -x "$build/programs/$program" ]; then
        "$build/programs/$program"
    fi
done
