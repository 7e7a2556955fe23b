#!/bin/sh
# Builds and runs the test suites, side by side, each in its own build
# folder with its own log.  While they run it shows each suite's phase and
# its tests done, and prints each suite's result line as it finishes; then
# it prints the logs one after the other and ends with one line per suite,
# the tests that skipped with their reasons, and a verdict.  Before it
# builds or runs anything it installs what the suites need
# (scripts/packages.txt) with apt-get, or names in one line everything that
# is missing, what failed and the apt-get line to run, and stops.
#
#   scripts/test.sh              every suite of scripts/suites.txt: the
#                                platforms host clang armhf armhf-pios
#                                aarch64, then asan (sanitizers), fuzz
#                                (fftlog's fuzzer, about a minute), board
#                                (scripts/board-test.sh; skipped unless root
#                                with binfmt_misc), fleet
#                                (scripts/fleet-test.sh) and lint
#                                (scripts/lint.sh: shellcheck,
#                                ansible-lint, yamllint)
#   scripts/test.sh SUITE...     the named ones only
#
# The suites, their weights and how each runs are in scripts/suites.txt.
# Variables (docs/testing.md):
#   FFTBENCH_INSTALL=0    install nothing: name what is missing and stop
#   FFTBENCH_JOBS=N       processors to share out among the suites by their
#                         weight (default: nproc, which keeps to taskset)
#   FFTBENCH_WERROR=ON    compiler warnings are errors (CI sets it)
#   FFTBENCH_CI=1         a test that lacks a tool or a privilege fails
#                         instead of skipping with its reason, and so does
#                         a suite that skips (.ci/run sets it; a newcomer
#                         in a chroot or container skips)
# Progress: on a terminal, one line per running suite, redrawn every 2 s;
# elsewhere (CI, a pipe) a plain line whenever a suite enters a phase, and
# at least every 30 s.  Logs: build/test-logs/SUITE.log.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
self="$root/scripts/test.sh"
logs="$root/build/test-logs"
table="$root/scripts/suites.txt"
export FFTBENCH_WERROR="${FFTBENCH_WERROR:-OFF}"
. "$root/scripts/suitelog.sh"

# The rows of the suite table, without its comments and blank lines.
suiteRows() { awk '!/^[ \t]*(#|$)/' "$table"; }
field() { # suite column
    suiteRows | awk -v suite="$1" -v column="$2" '$1 == suite { print $column; exit }'
}
describe() {
    suiteRows | awk -v suite="$1" '
        $1 == suite { text = $1 ":"; for (i = 5; i <= NF; i++) text = text " " $i; print text; exit }'
}
weight() { field "$1" 2; }
plural() { # count word
    [ "$1" -eq 1 ] && echo "1 $2" || echo "$1 $2s"
}

# Runs one suite, its output on standard output.
runSuite() { # suite
    runs=$(field "$1" 3)
    if [ "$runs" = preset ]; then
        cmake --workflow --preset "$1"
    elif [ ! -f "$root/$runs" ]; then
        echo "test.sh: the $1 suite's script $runs is missing"
        return 127
    elif [ ! -x "$root/$runs" ]; then
        echo "test.sh: the $1 suite's script $runs is not executable"
        return 126
    else
        "$root/$runs"
    fi
}

# --one SUITE JOBS: one suite with its log and result file (status and
# seconds); the parent starts one of these per suite, each in a session of
# its own.  Status 0 passed, 77 skipped, else failed.
if [ "${1:-}" = "--one" ]; then
    suite=$2
    export CMAKE_BUILD_PARALLEL_LEVEL="$3" CTEST_PARALLEL_LEVEL="$3"
    start=$(date +%s)
    cd "$root" || exit 1
    runSuite "$suite" </dev/null >"$logs/$suite.log" 2>&1
    status=$?
    echo "$status $(($(date +%s) - start))" >"$logs/$suite.result"
    exit $status
fi

# Each row: a name, a weight of 1 or more, how it runs, - or root, and what
# it is.
bad=$(awk '!/^[ \t]*(#|$)/ && (NF < 5 || $2 !~ /^[1-9][0-9]*$/ || ($4 != "-" && $4 != "root")) {
    print FILENAME ":" FNR ": " $0; exit }' "$table")
if [ -n "$bad" ]; then
    echo "test.sh: a row of the suite table is not 'name weight runs needs description': $bad" >&2
    exit 2
fi
known=$(suiteRows | awk '{ printf "%s%s", (NR > 1 ? " " : ""), $1 }')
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

# What the suites need, installed before anything is built or checked, so
# that a suite's own look at the machine finds its tools.  Only a suite
# that needs root, run by another user, gets none of its packages: it skips
# whatever is installed.
. "$root/scripts/packages.sh"
installFor=""
for suite in $suites; do
    if [ "$(field "$suite" 4)" = root ] && [ "$(id -u)" -ne 0 ]; then
        echo "test.sh: the $suite suite needs root, so its packages are left out and it will skip"
        continue
    fi
    installFor="$installFor $suite"
done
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
count=$(printf '%s\n' "$suites" | wc -w)
# Each suite runs in a session of its own, whose process group has the id of
# the suite's process: an interrupted run stops exactly what it started.
# (`kill -s TERM -- -PID` is the form that every shell's kill takes.)
started=""
stopAll() {
    trap '' INT TERM
    clearStatus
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

# A suite's result: passed, skipped with its reason, or failed, with its
# tests counted where it ran ctest.  In CI (FFTBENCH_CI=1) a suite that
# skips has failed: CI's machine can run every suite.
resultLine() { # suite
    log="$logs/$1.log"
    if [ ! -f "$logs/$1.result" ]; then
        echo "$1: FAILED: it stopped without a result; log: build/test-logs/$1.log"
        return
    fi
    read -r status seconds <"$logs/$1.result"
    IFS='|' read -r _ _ tests skipped failed <<STATE
$(logState "$log")
STATE
    tally=""
    if [ "$tests" -gt 0 ]; then
        [ "$failed" -gt 0 ] && tally=", $failed failed"
        tally=" ($(plural "$tests" test)$tally, $skipped skipped)"
    fi
    case $status in
    0) echo "$1: passed in $seconds s$tally" ;;
    77)
        why=$(tail -n 1 "$log" | sed 's/^.*SKIPPED: //')
        if [ "${FFTBENCH_CI:-0}" = 0 ]; then
            echo "$1: SKIPPED: $why"
        else
            echo "$1: FAILED: it skipped, which CI (FFTBENCH_CI=1) does not allow: $why"
        fi
        ;;
    126 | 127) echo "$1: FAILED: $(tail -n 1 "$log")" ;;
    *) echo "$1: FAILED after $seconds s, status $status$tally; log: build/test-logs/$1.log" ;;
    esac
}

# A text within a width: whole where it fits, else cut at a blank with
# "..." after it (cut inside a word only where the first word alone is too
# long).
fitText() { # width text
    printf '%s\n' "$2" | awk -v width="$1" '
        length($0) <= width || width < 4 { print substr($0, 1, width > 0 ? width : 0); next }
        {
            head = substr($0, 1, width - 2)
            cut = 0
            for (i = length(head); i > 1; i--)
                if (substr(head, i, 1) == " ") { cut = i; break }
            head = substr($0, 1, cut > 1 ? cut - 1 : width - 3)
            sub(/[ ,;:]+$/, "", head)
            print head "..."
        }'
}

# Progress: where a running suite is, "host: test 12/158 (95 s)"; with a
# width, its phase cut to fit.
stateOf() { # suite seconds [width]
    IFS='|' read -r phase far _ _ failed <<STATE
$(logState "$logs/$1.log")
STATE
    rest=${far:+ $far}
    [ "$failed" -gt 0 ] && rest="$rest, $failed failed"
    rest="$rest ($2 s)"
    phase=${phase:-starting}
    if [ -n "${3:-}" ]; then
        phase=$(fitText $(($3 - ${#1} - 2 - ${#rest})) "$phase")
        fitText "$3" "$1: $phase$rest"
    else
        echo "$1: $phase$rest"
    fi
}

# On a terminal, one line a running suite, each redrawn in place (its phase
# cut at a word to the terminal's width, so that none wraps); elsewhere one
# plain line, every phase whole, when a suite enters a phase, and at least
# every 30 s.
terminal=0
[ -t 1 ] && terminal=1
drawn=0 lastLine=0 lastPhases=""
clearStatus() {
    [ "$drawn" -gt 0 ] && printf '\033[%dA\033[J' "$drawn"
    drawn=0
}
showProgress() { # seconds suite...
    seconds=$1
    shift
    if [ $terminal -eq 1 ]; then
        width=$(stty size </dev/tty 2>/dev/null | awk '{ print $2 }')
        [ "${width:-0}" -gt 0 ] || width=${COLUMNS:-80}
        clearStatus
        for suite; do
            echo "  $(stateOf "$suite" "$seconds" $((width - 3)))"
            drawn=$((drawn + 1))
        done
        return
    fi
    phases="" line=""
    for suite; do
        phases="$phases $suite:$(logState "$logs/$suite.log" | cut -d '|' -f 1)"
        line="$line${line:+; }$(stateOf "$suite" "$seconds" | sed 's/ ([0-9]* s)$//')"
    done
    [ "$phases" = "$lastPhases" ] && [ $((seconds - lastLine)) -lt 30 ] && return
    echo "test.sh: $seconds s: $line"
    lastPhases=$phases lastLine=$seconds
}

# Until every suite is over: its result line as it finishes, and the
# progress of the others.
watchSuites() {
    begin=$(date +%s)
    pending=$suites
    while [ -n "$pending" ]; do
        still=""
        for entry in $started; do
            suite=${entry%%:*}
            case " $pending " in *" $suite "*) ;; *) continue ;; esac
            if [ -f "$logs/$suite.result" ] || ! kill -s 0 "${entry#*:}" 2>/dev/null; then
                clearStatus
                echo "  $(resultLine "$suite")"
            else
                still="$still $suite"
            fi
        done
        pending=${still# }
        [ -n "$pending" ] || break
        # shellcheck disable=SC2086 # suites are words
        showProgress $(($(date +%s) - begin)) $pending
        sleep 2 &
        wait $!
    done
    wait
}

if [ "$count" -eq 1 ]; then
    echo "test.sh: running 1 suite on $(plural "$total" processor):"
else
    echo "test.sh: running $count suites side by side on $(plural "$total" processor):"
fi
for suite in $suites; do
    rm -f "$logs/$suite.result" "$logs/$suite.log"
    jobs=$(jobsOf "$suite")
    setsid "$self" --one "$suite" "$jobs" &
    started="$started $suite:$!"
    echo "  $(describe "$suite"); $(plural "$jobs" job)"
done
watchSuites
trap - INT TERM

for suite in $suites; do
    echo
    echo "======== $(describe "$suite") ========"
    cat "$logs/$suite.log"
done

echo
echo "Test suites:"
passed=0 skipped=0 failed=""
for suite in $suites; do
    line=$(resultLine "$suite")
    echo "  $line"
    case $line in
    "$suite: passed "*) passed=$((passed + 1)) ;;
    "$suite: SKIPPED: "*) skipped=$((skipped + 1)) ;;
    *) failed="$failed $suite" ;;
    esac
done
skips=$(for suite in $suites; do
    logSkips "$logs/$suite.log" | sed "s/^/  $suite: /"
done)
if [ -n "$skips" ]; then
    echo "Skipped tests, with their reasons:"
    echo "$skips"
fi
nfailed=$(printf '%s\n' "$failed" | wc -w)
echo "Suites: $passed passed, $nfailed failed, $skipped skipped."
if [ -n "$failed" ]; then
    echo "FAILED:$failed ($nfailed of $(plural "$count" suite))."
    exit 1
fi
if [ "$count" -eq 1 ]; then
    [ $skipped -eq 1 ] && echo "1 suite was skipped." || echo "1 suite passed."
else
    echo "All $count suites passed or were skipped."
fi
