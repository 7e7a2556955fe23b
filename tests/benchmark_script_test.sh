#!/bin/sh
# scripts/benchmark.sh where its packages cannot be installed, in a scratch
# copy of its scripts whose package table names two stand-in packages (one
# the programs need, one fftlog's), with stand-ins for apt-get, sudo and id
# first on the PATH (tests/kit/fakeapt.sh).
#
#   benchmark_script_test.sh SOURCE
#
# Each case must stop with status 1 before anything is built, and say on
# stderr in one line what failed (FFTBENCH_INSTALL=0, sudo, apt-get) with
# the apt-get line that installs what is missing, and never speak of a
# suite.  Exit status 0 passed, 1 failed.
set -u
source=$1
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/fftbench-benchmark-script.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
. "$source/tests/kit/fakeapt.sh"
fakeApt "$scratch/fake" || exit 1
mkdir "$scratch/tree" "$scratch/tree/scripts" "$scratch/run"
cp "$source/scripts/benchmark.sh" "$source/scripts/packages.sh" "$scratch/tree/scripts/" || exit 1
cat >"$scratch/tree/scripts/packages.txt" <<'EOF'
# package               installed when                   needed by
fftbench-fake-compiler  command fftbench-fake-compiler   benchmark programs
fftbench-fake-library   command fftbench-fake-library    benchmark
EOF
missing="fftbench-fake-compiler fftbench-fake-library"

# case | environment | the line on stderr
cases="sudo refused|FAKE_UID=1000 FAKE_SUDO=refused|benchmark.sh: sudo failed, so nothing was installed; not installed: $missing; to install them, as root: apt-get install $missing
FFTBENCH_INSTALL=0 as a user|FAKE_UID=1000 FFTBENCH_INSTALL=0|benchmark.sh: not installed: $missing (FFTBENCH_INSTALL=0); to install them: sudo apt-get install $missing
FFTBENCH_INSTALL=0 as root|FAKE_UID=0 FFTBENCH_INSTALL=0|benchmark.sh: not installed: $missing (FFTBENCH_INSTALL=0); to install them: apt-get install $missing
apt-get fails|FAKE_UID=0 FAKE_APT=fail|benchmark.sh: apt-get failed (its messages are above); not installed: $missing"

while IFS='|' read -r name settings expected; do
    : >"$scratch/fake/apt.log"
    # shellcheck disable=SC2086 # the case's settings are words
    (cd "$scratch/run" && env PATH="$scratch/fake/bin:$PATH" FFTBENCH_INSTALL=1 $settings \
        "$scratch/tree/scripts/benchmark.sh" >"$scratch/out" 2>"$scratch/err" </dev/null)
    status=$?
    [ $status -eq 1 ] || fail "$name: status $status, not 1"
    grep -qxF -- "$expected" "$scratch/err" ||
        fail "$name: no line '$expected' on stderr, which holds: $(cat "$scratch/err")"
    grep -i "suite" "$scratch/out" "$scratch/err" >/dev/null && fail "$name: speaks of a suite: $(grep -ih suite "$scratch/out" "$scratch/err")"
    [ "$(grep -c '^benchmark.sh: ' "$scratch/err")" -eq 1 ] || fail "$name: not one line of its own on stderr: $(cat "$scratch/err")"
    grep -v '^benchmark.sh: installing with ' "$scratch/out" | grep -q . && fail "$name: it went on: $(cat "$scratch/out")"
    case $name in
    "apt-get fails") grep -qx "update -q" "$scratch/fake/apt.log" || fail "$name: apt-get update was not run" ;;
    *) grep "update\|install" "$scratch/fake/apt.log" >/dev/null && fail "$name: apt-get ran: $(cat "$scratch/fake/apt.log")" ;;
    esac
done <<CASES
$cases
CASES

[ $failed -eq 0 ] && echo ok
exit $failed
