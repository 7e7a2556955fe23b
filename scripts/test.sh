#!/bin/sh
# Builds and runs the test suites, side by side, each in its own build
# folder with its own log, then prints the logs one after the other and
# ends with one line per suite and a verdict.  Fails when any suite fails,
# and when what a suite needs is not installed: that suite fails, naming
# the package, instead of the run quietly testing less.
#
#   scripts/test.sh              every suite: the platforms host clang armhf
#                                armhf-pios aarch64, then asan (sanitizers),
#                                fuzz (fftlog's fuzzer, about a minute) and
#                                board (scripts/board-test.sh; skipped unless
#                                root with binfmt_misc)
#   scripts/test.sh SUITE...     the named ones only
#
# FFTBENCH_WERROR=ON turns compiler warnings into errors (CI sets it).
# FFTBENCH_JOBS (default: the number of processors) is shared out among the
# suites that run at the same time.  Logs: build/test-logs/SUITE.log.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
self="$root/scripts/test.sh"
logs="$root/build/test-logs"
werror=${FFTBENCH_WERROR:-OFF}
# Tests whose tool is missing fail instead of skipping.
export FFTBENCH_CI=${FFTBENCH_CI:-1}
known="host clang armhf armhf-pios aarch64 asan fuzz board"
defaults=$known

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

# The commands a suite needs, as COMMAND:PACKAGE: the compiler and emulator
# before it configures, and the tools of fftlog's chart tests.  Libraries
# (GoogleTest, CLI11, nlohmann-json) and the tests' other tools are required
# at configuration (-DFFTBENCH_TESTS=ON -DFFTBENCH_FFTLOG=ON), which names
# their packages when they are missing.
needs() {
    common="cmake:cmake make:make xmllint:libxml2-utils rsvg-convert:librsvg2-bin"
    case $1 in
    host | asan) echo "$common g++:g++" ;;
    clang) echo "$common clang++:clang" ;;
    armhf | armhf-pios) echo "$common arm-linux-gnueabihf-g++:g++-arm-linux-gnueabihf qemu-arm:qemu-user" ;;
    aarch64) echo "$common aarch64-linux-gnu-g++:g++-aarch64-linux-gnu qemu-aarch64:qemu-user" ;;
    fuzz) echo "cmake:cmake make:make clang++:clang" ;;
    board) echo "" ;; # board-test.sh checks its own
    esac
}

# Runs one suite in the foreground.  Status 0 passed, 77 skipped, else
# failed; a missing command is also written to build/test-logs/SUITE.reason.
runOne() { # suite jobs
    suite=$1
    jobs=$2
    missing=""
    for pair in $(needs "$suite"); do
        command -v "${pair%%:*}" >/dev/null 2>&1 || missing="$missing ${pair%%:*} (apt-get install ${pair#*:})"
    done
    if [ -n "$missing" ]; then
        echo "not installed:$missing" | tee "$logs/$suite.reason"
        return 1
    fi
    case $suite in
    fuzz)
        "$root/scripts/fuzz-fftlog.sh"
        return
        ;;
    board)
        "$root/scripts/board-test.sh"
        return
        ;;
    host) preset=release ;;
    *) preset=$suite ;;
    esac
    cd "$root" || return 1
    echo "== configure ($preset)"
    cmake --preset "$preset" -DFFTBENCH_WERROR="$werror" -DFFTBENCH_TESTS=ON -DFFTBENCH_FFTLOG=ON ||
        return 1
    echo "== build ($jobs jobs)"
    cmake --build --preset "$preset" -j "$jobs" || return 1
    echo "== test"
    ctest --preset "$preset" -j "$jobs"
}

# --one SUITE JOBS: one suite with its log and result file; the parent
# starts one of these per suite, each in a session of its own.
if [ "${1:-}" = "--one" ]; then
    start=$(date +%s)
    runOne "$2" "$3" </dev/null >"$logs/$2.log" 2>&1
    status=$?
    echo "$status $(($(date +%s) - start))" >"$logs/$2.result"
    exit $status
fi

suites=${*:-$defaults}
for suite in $suites; do
    case " $known " in
    *" $suite "*) ;;
    *)
        echo "test.sh: unknown suite '$suite' (known: $known)" >&2
        exit 2
        ;;
    esac
done
count=$(echo $suites | wc -w)
total=${FFTBENCH_JOBS:-$(nproc)}
jobs=$((total / count))
[ "$jobs" -ge 1 ] || jobs=1

mkdir -p "$logs" || exit 1
# Each suite runs in a session of its own (its process group has the id of
# the suite's process), so that an interrupted run stops exactly the
# processes it started.
pids=""
stopAll() {
    for pid in $pids; do
        kill -TERM -- "-$pid" 2>/dev/null
    done
    wait
    exit 130
}
trap stopAll INT TERM

echo "test.sh: running $count suites side by side ($jobs build and test jobs each):"
for suite in $suites; do
    rm -f "$logs/$suite.reason" "$logs/$suite.result" "$logs/$suite.log"
    setsid "$self" --one "$suite" "$jobs" &
    pids="$pids $!"
    echo "  $(describe "$suite")"
done
wait
trap - INT TERM

summary=""
failed=""
for suite in $suites; do
    echo
    echo "======== $(describe "$suite") ========"
    cat "$logs/$suite.log" 2>/dev/null
    status=1 seconds=0
    [ -f "$logs/$suite.result" ] && read -r status seconds <"$logs/$suite.result"
    if [ "$status" -eq 0 ]; then
        result="passed in $seconds s"
    elif [ "$status" -eq 77 ]; then
        result="SKIPPED: $(tail -n 1 "$logs/$suite.log")"
    elif [ -f "$logs/$suite.reason" ]; then
        result="FAILED, $(cat "$logs/$suite.reason")"
        failed="$failed $suite"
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
