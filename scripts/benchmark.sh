#!/bin/sh
# Builds the benchmarks (Release) and runs basebench, then blockbench, in the
# current folder.  Each run prints its report and appends it to
# ./FFT-tests.txt.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"

cmake -S "$root" --preset release >/dev/null
cmake --build "$build" --target basebench blockbench -j "$(nproc)"

for program in basebench blockbench; do
    if [ -x "$build/programs/$program" ]; then
        "$build/programs/$program"
    fi
done
