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

# A fake machine of two kinds of core, pinned to the first and the last
# processor that this test may use; the big kind also lists the first, as a
# kind of several processors does, and its runs go to the last of them.
allowed=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
little=${allowed%%[-,]*}
big=${allowed##*[-,]}
kinds="$scratch/kinds"
programs="$kinds/build/release/programs"
mkdir -p "$kinds/scripts" "$programs" "$kinds/bin" "$kinds/run" || exit 1
cp "$source/scripts/benchmark.sh" "$source/scripts/packages.sh" "$kinds/scripts/" || exit 1
printf '%s\n' "fftbench-fake-compiler  command fftbench-fake-compiler   benchmark programs" \
    >"$kinds/scripts/packages.txt"
for command in fftbench-fake-compiler cmake; do
    printf '#!/bin/sh\nexit 0\n' >"$kinds/bin/$command"
done
bigKind=$big
[ "$little" = "$big" ] || bigKind="$little,$big"
printf '#!/bin/sh\nprintf "Cortex-A7: %s\\nCortex-A15: %s\\n"\n' "$little" "$bigKind" >"$programs/corekinds"
for program in basebench blockbench; do
    # shellcheck disable=SC2016 # the stand-in's own text, expanded when it runs
    printf '#!/bin/sh\necho "%s on $(sed -n "s/^Cpus_allowed_list:[[:space:]]*//p" /proc/self/status)" >>FFT-tests.txt\n' \
        "$program" >"$programs/$program"
done
# shellcheck disable=SC2016 # the stand-in's own text, expanded when it runs
printf '#!/bin/sh\necho "the table of:"\ncat "$1"\n' >"$programs/fftlog"
chmod +x "$kinds/bin/cmake" "$kinds/bin/fftbench-fake-compiler" "$programs/corekinds" \
    "$programs/basebench" "$programs/blockbench" "$programs/fftlog" || exit 1
(cd "$kinds/run" && env PATH="$kinds/bin:$PATH" FFTBENCH_INSTALL=0 \
    "$kinds/scripts/benchmark.sh" >"$scratch/out" 2>"$scratch/err" </dev/null)
status=$?
[ $status -eq 0 ] || fail "two kinds: status $status: $(cat "$scratch/err")"
expected="basebench on $little
blockbench on $little
basebench on $big
blockbench on $big"
[ "$(cat "$kinds/run/FFT-tests.txt")" = "$expected" ] ||
    fail "two kinds: not one run of each program pinned to each kind: $(cat "$kinds/run/FFT-tests.txt")"
grep -qxF "benchmark.sh: the runs on Cortex-A15, pinned to processor $big" "$scratch/out" ||
    fail "two kinds: no line names the runs on the big kind: $(cat "$scratch/out")"
tables="The runs on Cortex-A7 (processor $little):
the table of:
basebench on $little
blockbench on $little

The runs on Cortex-A15 (processor $big):
the table of:
basebench on $big
blockbench on $big"
case $(cat "$scratch/out") in
*"$tables"*) ;;
*) fail "two kinds: each kind's runs not in a table of their own: $(cat "$scratch/out")" ;;
esac
# The closing line compares the programs on one kind, never over both; a
# kind's name with a blank is quoted for the shell.
closing="benchmark.sh: these runs are appended to $kinds/run/FFT-tests.txt; to compare the programs on one kind of core over every run in it (two or more a side): $programs/fftlog --compare program:basebench,kind:Cortex-A7 program:blockbench,kind:Cortex-A7; likewise with kind:Cortex-A15"
[ "$(tail -n 1 "$scratch/out")" = "$closing" ] ||
    fail "two kinds: the closing line is not '$closing' but: $(tail -n 1 "$scratch/out")"
printf '#!/bin/sh\nprintf "Neoverse N1: %s\\nCortex-A76: %s\\n"\n' "$little" "$big" >"$programs/corekinds"
rm -f "$kinds/run/FFT-tests.txt"
(cd "$kinds/run" && env PATH="$kinds/bin:$PATH" FFTBENCH_INSTALL=0 \
    "$kinds/scripts/benchmark.sh" >"$scratch/out" 2>"$scratch/err" </dev/null) ||
    fail "a kind named with a blank: status $?: $(cat "$scratch/err")"
closing="benchmark.sh: these runs are appended to $kinds/run/FFT-tests.txt; to compare the programs on one kind of core over every run in it (two or more a side): $programs/fftlog --compare 'program:basebench,kind:Neoverse N1' 'program:blockbench,kind:Neoverse N1'; likewise with kind:Cortex-A76"
[ "$(tail -n 1 "$scratch/out")" = "$closing" ] ||
    fail "a kind named with a blank: the closing line is not '$closing' but: $(tail -n 1 "$scratch/out")"

[ $failed -eq 0 ] && echo ok
exit $failed
