#!/bin/sh
# Builds and runs every test suite: the host suite, then, where the ARMv7
# cross compiler and qemu-arm are installed, the same suite built for the
# board and run under emulation.  Prints which suites ran and which were
# skipped, and fails when any suite fails.
#
# FFTBENCH_WERROR=ON turns compiler warnings into errors (CI sets it).
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
werror=${FFTBENCH_WERROR:-OFF}
summary=""
failed=0

suite() { # name preset
    name=$1
    preset=$2
    start=$(date +%s)
    if cmake -S "$root" --preset "$preset" -DFFTBENCH_WERROR="$werror" >/dev/null &&
        cmake --build "$root/build/$preset" -j "$jobs" &&
        ctest --test-dir "$root/build/$preset" -j "$jobs" --output-on-failure; then
        result="passed"
    else
        result="FAILED"
        failed=1
    fi
    summary="$summary
  $name: $result in $(($(date +%s) - start)) s"
}

suite "host (x86-64)" release

if command -v arm-linux-gnueabihf-g++ >/dev/null 2>&1 && command -v qemu-arm >/dev/null 2>&1; then
    suite "armhf (ARMv7-A under qemu-arm)" armhf
else
    summary="$summary
  armhf (ARMv7-A under qemu-arm): SKIPPED, arm-linux-gnueabihf-g++ or qemu-arm not installed"
fi

echo
echo "Test suites:$summary"
exit $failed
