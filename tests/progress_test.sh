#!/bin/sh
# scripts/test.sh on stand-in suites of a few seconds, in a scratch copy of
# its scripts with a suite table of its own: a real CMake workflow whose
# tests skip in both ways ctest knows (GoogleTest's skip, a script's status
# 77) and end with a slow one, a script that skips, and a script that is
# not there.
#
#   progress_test.sh SOURCE CXX
#
# Under a pipe it must print plain progress lines while the workflow runs,
# then each suite's result line (its tests and skips counted), and list
# every skipped test with its reason; on a terminal (through `script`) it
# must redraw its progress in place while the suite runs.  Exit status 0
# passed, 77 skipped (no `script` here, outside CI), 1 failed.
set -u
source=$1
cxx=$2
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/fftbench-progress.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/scripts"
for file in test.sh suitelog.sh packages.sh packages.txt; do
    cp "$source/scripts/$file" "$scratch/scripts/" || exit 1
done

cat >"$scratch/scripts/suites.txt" <<'EOF'
# suite    weight  runs                 check  what it is
standin    1       preset               -      a workflow of a few seconds
skipping   1       scripts/skipping.sh  -      a script that skips
gone       1       scripts/gone.sh      -      a script that is not there
EOF
cat >"$scratch/scripts/skipping.sh" <<'EOF'
#!/bin/sh
echo "skipping: looking around"
sleep 4
echo "skipping: SKIPPED: nothing to stand in for"
exit 77
EOF
chmod +x "$scratch/scripts/skipping.sh"

cat >"$scratch/CMakePresets.json" <<EOF
{
  "version": 6,
  "configurePresets": [ { "name": "standin", "binaryDir": "\${sourceDir}/build/standin",
    "cacheVariables": { "CMAKE_CXX_COMPILER": "$cxx" } } ],
  "buildPresets": [ { "name": "standin", "configurePreset": "standin" } ],
  "testPresets": [ { "name": "standin", "configurePreset": "standin" } ],
  "workflowPresets": [ { "name": "standin", "steps": [
    { "type": "configure", "name": "standin" }, { "type": "build", "name": "standin" },
    { "type": "test", "name": "standin" } ] } ]
}
EOF
cat >"$scratch/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(standin CXX)
find_package(GTest REQUIRED)
include(GoogleTest)
enable_testing()
add_executable(standin standin.cpp)
target_link_libraries(standin GTest::gtest GTest::gtest_main)
gtest_discover_tests(standin DISCOVERY_MODE PRE_TEST)
add_test(NAME quick COMMAND sleep 1)
add_test(NAME lacks COMMAND sh -c "echo 'lacks: SKIPPED: no widget here'; exit 77")
set_tests_properties(lacks PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME slow COMMAND sleep 5)
set_tests_properties(slow PROPERTIES DEPENDS "quick;lacks")
EOF
cat >"$scratch/standin.cpp" <<'EOF'
#include <gtest/gtest.h>
TEST(Standin, NeedsAWidget) { GTEST_SKIP() << "no /dev/widget & no <widget>"; }
TEST(Standin, Passes) { EXPECT_EQ(1 + 1, 2); }
EOF

# Each line of standard input, after the milliseconds since the epoch at
# which it arrived (a terminal's carriage returns taken off).
cr=$(printf '\r')
stamp() {
    while IFS= read -r line; do
        printf '%s %s\n' "$(date +%s%N | cut -c 1-13)" "${line%"$cr"}"
    done
}
# The arrival of the first line that matches a pattern, in milliseconds.
arrival() { # file pattern
    grep -E -m 1 "^[0-9]+ $2" "$1" | cut -d ' ' -f 1
}
# A progress line must come at least a second before the suite's result.
progressBefore() { # file progress result what
    shown=$(arrival "$1" "$2")
    done=$(arrival "$1" "$3")
    if [ -z "$shown" ] || [ -z "$done" ]; then
        fail "$4: no line '$2' or no line '$3'"
    elif [ $((done - shown)) -lt 1000 ]; then
        fail "$4: '$2' came $((done - shown)) ms before '$3', not while the suite ran"
    fi
}
has() { # file what line...
    file=$1
    what=$2
    shift 2
    for expected; do
        grep -qxF -- "$expected" "$file" || fail "$what: no line '$expected'"
    done
}

# Under a pipe: plain lines.
FFTBENCH_JOBS=3 "$scratch/scripts/test.sh" 2>&1 | stamp >"$scratch/pipe.out"
cut -d ' ' -f 2- "$scratch/pipe.out" >"$scratch/pipe.txt"
tail -n 1 "$scratch/pipe.txt" | grep -qxF "FAILED: gone (1 of 3 suites)." ||
    fail "under a pipe the last line is '$(tail -n 1 "$scratch/pipe.txt")'"
grep -q "$(printf '\033')" "$scratch/pipe.txt" && fail "under a pipe the output holds escape sequences"
progressBefore "$scratch/pipe.out" "test\.sh: [0-9]+ s: .*standin: test" "  standin: passed in" "under a pipe"
progressBefore "$scratch/pipe.out" "test\.sh: [0-9]+ s: .*skipping: looking around" "  skipping: SKIPPED" "a script's phase"
has "$scratch/pipe.txt" "under a pipe" \
    "test.sh: running 3 suites side by side on 3 processors:" \
    "  standin: a workflow of a few seconds; 1 job" \
    "  skipping: SKIPPED: nothing to stand in for" \
    "  gone: FAILED: test.sh: the gone suite's script scripts/gone.sh is missing" \
    "Skipped tests, with their reasons:" \
    "  standin: Standin.NeedsAWidget: no /dev/widget & no <widget>" \
    "  standin: lacks: no widget here" \
    "Suites: 1 passed, 1 failed, 1 skipped."
grep -qE "^  standin: passed in [0-9]+ s \(5 tests, 2 skipped\)$" "$scratch/pipe.txt" ||
    fail "under a pipe no result line 'standin: passed in N s (5 tests, 2 skipped)'"

# On a terminal: the progress redrawn in place.
if ! command -v script >/dev/null 2>&1; then
    [ "${FFTBENCH_CI:-0}" = 0 ] || fail "no 'script' (bsdutils) to run test.sh on a terminal"
    [ $failed -eq 0 ] && echo "SKIPPED: no 'script' (bsdutils) to run test.sh on a terminal"
    [ $failed -eq 0 ] && exit 77
    exit 1
fi
FFTBENCH_JOBS=1 script -qec "'$scratch/scripts/test.sh' standin" /dev/null </dev/null 2>&1 |
    stamp >"$scratch/tty.raw"
escape=$(printf '\033')
grep -q "$escape\[[0-9]*A$escape\[J" "$scratch/tty.raw" || fail "on a terminal the progress is not redrawn in place"
sed "s/$escape\[[0-9]*[AJ]//g" "$scratch/tty.raw" >"$scratch/tty.out"
cut -d ' ' -f 2- "$scratch/tty.out" >"$scratch/tty.txt"
progressBefore "$scratch/tty.out" "  standin: test [1-9]/5 \([0-9]+ s\)" "  standin: passed in" "on a terminal"
has "$scratch/tty.txt" "on a terminal" \
    "test.sh: running 1 suite on 1 processor:" "  standin: a workflow of a few seconds; 1 job" "1 suite passed."

[ $failed -eq 0 ] && echo ok
exit $failed
