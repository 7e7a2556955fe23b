#!/bin/sh
# A built program started on a processor without the fused multiply-add of
# its build, under an emulator that models such a processor: it must exit at
# once with its status for that case and one line on stderr that names the
# program and the processor it needs, print nothing on stdout, and leave the
# results log as it was (an existing log unchanged, none created).
#
#   processor_check_test.sh NEEDS STATUS LOG BINARY EMULATOR [ARG...]
#
# NEEDS is text the line must contain, e.g. "VFPv4 (Cortex-A7 or later)";
# STATUS the exit status (harness::statusNoProcessor); LOG the name of the
# program's log (FFT-tests.txt, soakbench's FFT-soak.txt).
# EMULATOR and its arguments run BINARY, e.g. qemu-arm -cpu cortex-a9 -L /usr/arm-linux-gnueabihf.
# The emulator's own warnings on stderr ("qemu-...: warning: ...") are not
# the program's and are set aside.
set -u

if [ $# -lt 5 ]; then
    echo "usage: $0 NEEDS STATUS LOG BINARY EMULATOR [ARG...]" >&2
    exit 2
fi
needs=$1
expectedStatus=$2
logName=$3
binary=$4
shift 4
program=$(basename "$binary")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/fftbench-cpu.XXXXXX") || exit 2
trap 'rm -rf "$scratch"' EXIT

failed=0
fail() {
    echo "FAIL ($case): $*"
    failed=1
}

for case in "no log yet" "existing log"; do
    rm -f "$scratch/$logName"
    if [ "$case" = "existing log" ]; then
        printf 'an earlier run\n' >"$scratch/$logName"
        cp "$scratch/$logName" "$scratch/before"
    fi
    status=0
    (cd "$scratch" && exec "$@" "$binary" </dev/null >"$scratch/out" 2>"$scratch/err.all") || status=$?
    grep -v '^qemu-[a-z0-9_]*: warning: ' "$scratch/err.all" >"$scratch/err"

    echo "$case: status $status, stderr: $(cat "$scratch/err")"
    if [ "$status" -ne "$expectedStatus" ]; then
        fail "exit status $status, expected $expectedStatus"
    fi
    if [ -s "$scratch/out" ]; then
        fail "printed $(wc -c <"$scratch/out") bytes on stdout, the first: $(head -c 120 "$scratch/out" | tr "\n" " ")"
    fi
    lines=$(wc -l <"$scratch/err")
    if [ "$lines" -ne 1 ]; then
        fail "$lines lines on stderr, expected one"
    fi
    if ! grep -q "^$program: .*needs .*$needs" "$scratch/err"; then
        fail "stderr does not say '$program: ... needs ... $needs'"
    fi
    if [ "$case" = "existing log" ]; then
        cmp -s "$scratch/before" "$scratch/$logName" || fail "the results log was changed"
    elif [ -e "$scratch/$logName" ]; then
        fail "a results log was created"
    fi
done

[ $failed -eq 0 ] && echo ok
exit $failed
