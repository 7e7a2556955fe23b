#!/bin/sh
# Builds and runs the test suites, side by side, each in its own build
# folder with its own log, then prints the logs one after the other and
# ends with one line per suite and a verdict.  Before it builds anything it
# installs what the suites need (scripts/packages.txt) with apt-get, or
# names in one line everything that is missing and stops.
#
#   scripts/test.sh              every suite: the platforms host clang armhf
#                                armhf-pios aarch64, then asan (sanitizers),
#                                fuzz (fftlog's fuzzer, about a minute) and
#                                board (scripts/board-test.sh; skipped unless
#                                root with binfmt_misc)
#   scripts/test.sh SUITE...     the named ones only
#
# The platform suites and asan are CMake workflow presets of the same names
# (cmake --workflow --preset host).  Variables (docs/testing.md):
#   FFTBENCH_INSTALL=0    install nothing: name what is missing and stop
#   FFTBENCH_JOBS=N       processors to share out among the suites by their
#                         weight (default: nproc, which keeps to taskset)
#   FFTBENCH_WERROR=ON    compiler warnings are errors (CI sets it)
#   FFTBENCH_CI=1         a test that lacks a tool or a privilege fails
#                         instead of skipping with its reason (.ci/run sets
#                         it; a newcomer in a chroot or container skips)
# Logs: build/test-logs/SUITE.log.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
self="$root/scripts/test.sh"
logs="$root/build/test-logs"
export FFTBENCH_WERROR="${FFTBENCH_WERROR:-OFF}"
known="host clang armhf armhf-pios aarch64 asan fuzz board"

describe() {
    case $1 in
    host) echo "host: native g++, preset release" ;;
    clang) echo "clang: native clang++, preset clang" ;;
    armhf) echo "armhf: ARMv7-A VFPv4 cross build under qemu-arm, preset armhf" ;;
    armhf-pios) echo "armhf-pios: armhf with Raspberry Pi OS's compiler defaults, preset armhf-pios" ;;
    aarch64) echo "aarch64: 64-bit ARM cross build under qemu-aarch64, preset aarch64" ;;
    asan) echo "asan: native g++ with AddressSanitizer and UBSan, preset asan" ;;
    fuzz) echo "fuzz: fftlog's parser under libFuzzer, scripts/fuzz-fftlog.sh" ;;
    board) echo "board: bare armhf Debian 12 under qemu-user, scripts/board-test.sh" ;;
    esac
}

# A suite's share of the processors, from what it costs in processor time
# (measured in one run of all eight on 15 processors): the host and clang
# suites some 250 s, mostly their build; an emulated suite about twice that,
# its tests under qemu costing as much as its build; the sanitizer suite,
# built at -O1 -g1, about the same; the board test about 400 s, on one to
# four processors; the fuzzer builds fftlog alone and fuzzes on one.
weight() {
    case $1 in
    asan | armhf | armhf-pios | aarch64) echo 5 ;;
    host | clang) echo 3 ;;
    board) echo 2 ;;
    fuzz) echo 1 ;;
    esac
}

# --one SUITE JOBS: one suite with its log and result file (status and
# seconds); the parent starts one of these per suite, each in a session of
# its own.  Status 0 passed, 77 skipped, else failed.
if [ "${1:-}" = "--one" ]; then
    suite=$2
    export CMAKE_BUILD_PARALLEL_LEVEL="$3" CTEST_PARALLEL_LEVEL="$3"
    start=$(date +%s)
    cd "$root" || exit 1
    case $suite in
    fuzz) scripts/fuzz-fftlog.sh ;;
    board) scripts/board-test.sh ;;
    *) cmake --workflow --preset "$suite" ;;
    esac </dev/null >"$logs/$suite.log" 2>&1
    status=$?
    echo "$status $(($(date +%s) - start))" >"$logs/$suite.result"
    exit $status
fi

suites=${*:-$known}
for suite in $suites; do
    case " $known " in
    *" $suite "*) ;;
    *)
        echo "test.sh: unknown suite '$suite' (known: $known)" >&2
        exit 2
        ;;
    esac
done
total=${FFTBENCH_JOBS:-$(nproc)}
case $total in
'' | *[!0-9]* | 0)
    echo "test.sh: FFTBENCH_JOBS must be a number of processors, not '$total'" >&2
    exit 2
    ;;
esac

# What the suites need, installed before anything is built.  The board
# test's packages only where it will run.
. "$root/scripts/packages.sh"
installFor=$suites
case " $suites " in
*" board "*)
    if ! why=$("$root/scripts/board-test.sh" --check); then
        echo "test.sh: the board suite will be skipped, so its packages are left out: $why"
        installFor=$(echo " $suites " | sed 's/ board / /')
    fi
    ;;
esac
# shellcheck disable=SC2086 # suites are words
ensurePackages test.sh $installFor || exit 1

# The processors, shared out by weight, at least one job a suite.
sum=0
for suite in $suites; do
    sum=$((sum + $(weight "$suite")))
done
jobsOf() {
    share=$(((total * $(weight "$1") + sum / 2) / sum))
    [ "$share" -ge 1 ] || share=1
    echo "$share"
}

mkdir -p "$logs" || exit 1
count=$(echo $suites | wc -w)
# Each suite runs in a session of its own, whose process group has the id of
# the suite's process: an interrupted run stops exactly what it started.
# (`kill -s TERM -- -PID` is the form that every shell's kill takes.)
started=""
stopAll() {
    trap '' INT TERM
    running=""
    for entry in $started; do
        kill -s 0 -- "-${entry#*:}" 2>/dev/null || continue # already over
        running="$running ${entry%%:*}"
        kill -s TERM -- "-${entry#*:}"
    done
    wait
    # The suites' own clean-up (the board test unmounts and removes its
    # system) may take a moment after their first process has gone.
    tries=0
    while [ $tries -lt 60 ]; do
        left=""
        for entry in $started; do
            kill -s 0 -- "-${entry#*:}" 2>/dev/null && left="$left ${entry%%:*}"
        done
        [ -n "$left" ] || break
        sleep 1
        tries=$((tries + 1))
    done
    if [ -n "$left" ]; then
        echo "test.sh: interrupted; still running after 60 s:$left" >&2
    else
        echo "test.sh: interrupted; stopped the suites that were running:${running:- none}" >&2
    fi
    exit 130
}
trap stopAll INT TERM

[ "$count" -eq 1 ] && what="1 suite" || what="$count suites side by side"
echo "test.sh: running $what on $total processors:"
for suite in $suites; do
    rm -f "$logs/$suite.result" "$logs/$suite.log"
    jobs=$(jobsOf "$suite")
    setsid "$self" --one "$suite" "$jobs" &
    started="$started $suite:$!"
    echo "  $(describe "$suite"); $jobs jobs"
done
wait
trap - INT TERM

summary=""
failed=""
for suite in $suites; do
    echo
    echo "======== $(describe "$suite") ========"
    cat "$logs/$suite.log"
    status=1 seconds=0
    [ -f "$logs/$suite.result" ] && read -r status seconds <"$logs/$suite.result"
    if [ "$status" -eq 0 ]; then
        result="passed in $seconds s"
    elif [ "$status" -eq 77 ]; then
        result="SKIPPED: $(tail -n 1 "$logs/$suite.log" | sed 's/^.*SKIPPED: //')"
    else
        result="FAILED after $seconds s (status $status), log above and in build/test-logs/$suite.log"
        failed="$failed $suite"
    fi
    summary="$summary
  $suite: $result"
done

echo
echo "Test suites:$summary"
if [ -n "$failed" ]; then
    echo "FAILED:$failed ($(echo $failed | wc -w) of $count suites)."
    exit 1
fi
echo "All $count suites passed or were skipped."
