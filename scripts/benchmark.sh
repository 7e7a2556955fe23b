#!/bin/sh
# Builds the benchmarks and fftlog (Release) and runs basebench, then
# blockbench, in the current folder.  Each run prints its report and appends
# it to ./FFT-tests.txt; at the end fftlog's table shows the two runs just
# made, and one line says where the log is and how to compare.  On a machine
# of more than one kind of core (as corekinds, built beside the programs,
# lists them: big and little cores, Intel's P- and E-cores) it runs both
# programs once on each kind, pinned to the last processor of it (taskset,
# as the fleet's each-kind does), shows each kind's runs in a table of
# their own, and its last line
# compares the programs on one kind (fftlog's kind:NAME).  First
# installs what the build needs (scripts/packages.txt, under `benchmark`)
# with apt-get where it is missing, or names it in one line with what
# failed and the apt-get line to run; where that leaves only fftlog's
# libraries out (a board's user without root, who has installed cmake, g++
# and make: the packages of `programs`), it builds and runs the programs
# alone.  FFTBENCH_INSTALL=0 turns installing off.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
log=FFT-tests.txt

. "$root/scripts/packages.sh"
if ! ensurePackages benchmark.sh benchmark; then
    [ -z "$(packagesMissing programs)" ] || exit 1
    echo "benchmark.sh: building the programs without fftlog"
fi
missing=$(packagesMissing benchmark)
if [ -z "$missing" ]; then
    cmake -S "$root" --preset release -DFFTBENCH_FFTLOG=ON >/dev/null
    cmake --build "$build" --target basebench blockbench corekinds fftlog -j "$(nproc)"
else
    cmake -S "$root" --preset release >/dev/null
    cmake --build "$build" --target basebench blockbench corekinds -j "$(nproc)"
fi

size() { if [ -f "$log" ]; then wc -c <"$log"; else echo 0; fi; }
before=$(size)
# "Cortex-A7: 0-3" a line, one for each kind of core; none on a machine of
# one kind.
kinds=$("$build/programs/corekinds")
# The runs of each kind: "name|processor|start|end" a line, by bytes of the log.
slices=
if [ "$(printf '%s\n' "$kinds" | grep -c .)" -ge 2 ]; then
    while IFS= read -r line <&3; do
        name=${line%%: *}
        cpus=${line#*: }
        cpu=${cpus##*[-,]} # the last of them, as the fleet pins
        start=$(size)
        echo "benchmark.sh: the runs on $name, pinned to processor $cpu"
        for program in basebench blockbench; do
            taskset -c "$cpu" "$build/programs/$program"
        done
        slices="$slices$name|$cpu|$start|$(size)
"
    done 3<<KINDS
$kinds
KINDS
else
    for program in basebench blockbench; do
        "$build/programs/$program"
    done
fi

fftlog="$build/programs/fftlog"
[ "$(pwd)" = "$root" ] && fftlog=build/release/programs/fftlog
where="benchmark.sh: these runs are appended to $(pwd)/$log"
if [ -n "$missing" ]; then
    echo "$where; fftlog, which shows and compares them, needs $missing"
    exit 0
fi
# When standard output is the log itself, the table would land in it.
if [ "$(stat -L -c %d:%i "/proc/$$/fd/1" 2>/dev/null)" = "$(stat -c %d:%i "$log")" ]; then
    echo "$where; standard output is that log, so fftlog's table is left out: $fftlog shows it" >&2
    exit 0
fi
# The table of the runs just made: what the runs appended to the log, each
# kind's apart where there are several.
runs=$(mktemp "${TMPDIR:-/tmp}/fftbench-runs.XXXXXX")
trap 'rm -f "$runs"' EXIT
if [ -z "$slices" ]; then
    tail -c "+$((before + 1))" "$log" >"$runs"
    echo
    "$build/programs/fftlog" "$runs"
else
    while IFS='|' read -r name cpu start end <&3; do
        [ -n "$name" ] || continue
        tail -c "+$((start + 1))" "$log" | head -c "$((end - start))" >"$runs"
        echo
        echo "The runs on $name (processor $cpu):"
        "$build/programs/fftlog" "$runs"
    done 3<<SLICES
$slices
SLICES
fi
echo
if [ -z "$slices" ]; then
    echo "$where; to compare the programs over every run in it (two or more a side): $fftlog --compare program:basebench program:blockbench"
    exit 0
fi
# Each kind apart (fftlog's kind:NAME): the first kind's command, quoted
# where its name holds a blank, and the names of the others.
word() {
    case $1 in
    *[!A-Za-z0-9._:,-]*) printf "'%s'" "$1" ;;
    *) printf '%s' "$1" ;;
    esac
}
first=
others=
while IFS= read -r line <&3; do
    if [ -z "$first" ]; then
        first=${line%%: *}
    else
        others="$others${others:+, }kind:${line%%: *}"
    fi
done 3<<KINDS
$kinds
KINDS
echo "$where; to compare the programs on one kind of core over every run in it (two or more a side): $fftlog --compare $(word "program:basebench,kind:$first") $(word "program:blockbench,kind:$first"); likewise with $others"
