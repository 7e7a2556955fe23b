#!/bin/sh
# scripts/test.sh on stand-in suites of a few seconds, in a scratch copy of
# its scripts with a suite table of its own: a real CMake workflow whose
# tests skip in both ways ctest knows (GoogleTest's skip, a script's status
# 77) and end with a slow one, a script that skips, a script that is not
# there, a script with a long phase, and two scripts that need a stand-in
# package each, one of them only as root (tests/kit/fakeapt.sh: stand-ins
# for apt-get, sudo and id).
#
#   progress_test.sh SOURCE CXX
#
# Under a pipe it must install the packages before any suite runs, print
# plain progress lines, every phase whole, while the suites run, then each
# suite's result line (its tests and skips counted), and list every skipped
# test with its reason.  As another user than root it must leave out the
# packages of the suite that needs root only, and in CI (FFTBENCH_CI=1) a
# suite that skips has failed.  On a terminal (through `script`) it must
# redraw its progress in place while the suites run, a long phase cut at a
# word with "...".  Exit status 0 passed, 77 skipped (no `script` here,
# outside CI), 1 failed.
set -u
source=$1
cxx=$2
# The stand-in packages are installed through the stand-in apt-get, whatever
# the caller's own choice of installing (FFTBENCH_INSTALL=0 in a newcomer's
# environment).
unset FFTBENCH_INSTALL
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
# suite    weight  runs                 needs  what it is
standin    1       preset               -      a workflow of a few seconds
skipping   1       scripts/skipping.sh  -      a script that skips
gone       1       scripts/gone.sh      -      a script that is not there
long       1       scripts/long.sh      -      a script with a long phase
needy      1       scripts/needy.sh     -      a script that needs its package
rooted     1       scripts/rooted.sh    root   a script that needs root and its package
EOF
cat >>"$scratch/scripts/packages.txt" <<'EOF'
fftbench-fake-needy        command fftbench-fake-needy                                     needy
fftbench-fake-rooted       command fftbench-fake-rooted                                    rooted
EOF
cat >"$scratch/scripts/skipping.sh" <<'EOF'
#!/bin/sh
echo "skipping: looking around"
sleep 4
echo "skipping: SKIPPED: nothing to stand in for"
exit 77
EOF
longPhase="building the armhf package of this tree, then running basebench and fftlog on the board"
cat >"$scratch/scripts/long.sh" <<EOF
#!/bin/sh
echo "long: $longPhase"
sleep 5
echo "long: done"
EOF
cat >"$scratch/scripts/needy.sh" <<'EOF'
#!/bin/sh
command -v fftbench-fake-needy >/dev/null || { echo "needy: SKIPPED: no fftbench-fake-needy here" && exit 77; }
echo "needy: found fftbench-fake-needy"
EOF
cat >"$scratch/scripts/rooted.sh" <<'EOF'
#!/bin/sh
[ "$(id -u)" -eq 0 ] || { echo "rooted: SKIPPED: needs root" && exit 77; }
command -v fftbench-fake-rooted >/dev/null || { echo "rooted: SKIPPED: no fftbench-fake-rooted here" && exit 77; }
echo "rooted: found fftbench-fake-rooted"
EOF
chmod +x "$scratch/scripts/skipping.sh" "$scratch/scripts/long.sh" "$scratch/scripts/needy.sh" \
    "$scratch/scripts/rooted.sh"
. "$source/tests/kit/fakeapt.sh"
fakeApt "$scratch/fake" || exit 1
fakePath="$scratch/fake/bin:$scratch/fake/installed:$PATH"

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

# Under a pipe, as root: plain lines, every package installed first.
FFTBENCH_JOBS=3 FFTBENCH_CI=0 FAKE_UID=0 PATH=$fakePath "$scratch/scripts/test.sh" 2>&1 |
    stamp >"$scratch/pipe.out"
cut -d ' ' -f 2- "$scratch/pipe.out" >"$scratch/pipe.txt"
tail -n 1 "$scratch/pipe.txt" | grep -qxF "FAILED: gone (1 of 6 suites)." ||
    fail "under a pipe the last line is '$(tail -n 1 "$scratch/pipe.txt")'"
grep -q "$(printf '\033')" "$scratch/pipe.txt" && fail "under a pipe the output holds escape sequences"
progressBefore "$scratch/pipe.out" "test\.sh: [0-9]+ s: .*standin: test" "  standin: passed in" "under a pipe"
progressBefore "$scratch/pipe.out" "test\.sh: [0-9]+ s: .*skipping: looking around" "  skipping: SKIPPED" "a script's phase"
progressBefore "$scratch/pipe.out" "test\.sh: [0-9]+ s: .*long: $longPhase(;|$)" "  long: passed in" "a long phase, whole"
has "$scratch/pipe.txt" "under a pipe" \
    "test.sh: installing with apt-get: fftbench-fake-needy fftbench-fake-rooted" \
    "test.sh: running 6 suites side by side on 3 processors:" \
    "  standin: a workflow of a few seconds; 1 job" \
    "  skipping: SKIPPED: nothing to stand in for" \
    "  gone: FAILED: test.sh: the gone suite's script scripts/gone.sh is missing" \
    "Skipped tests, with their reasons:" \
    "  standin: Standin.NeedsAWidget: no /dev/widget & no <widget>" \
    "  standin: lacks: no widget here" \
    "Suites: 4 passed, 1 failed, 1 skipped."
for suite in long needy rooted; do
    grep -qE "^  $suite: passed in [0-9]+ s$" "$scratch/pipe.txt" || fail "under a pipe the $suite suite did not pass"
done
grep -qE "^  standin: passed in [0-9]+ s \(5 tests, 2 skipped\)$" "$scratch/pipe.txt" ||
    fail "under a pipe no result line 'standin: passed in N s (5 tests, 2 skipped)'"

# As another user, in CI: the suite that needs root gets no package, and a
# suite that skips has failed.
rm -f "$scratch/fake/installed/"*
: >"$scratch/fake/apt.log"
FFTBENCH_JOBS=2 FFTBENCH_CI=1 FAKE_UID=1000 PATH=$fakePath "$scratch/scripts/test.sh" needy rooted \
    >"$scratch/user.txt" 2>&1 </dev/null
status=$?
[ $status -eq 1 ] || fail "as another user in CI, with a suite that skips, the status is $status, not 1"
has "$scratch/user.txt" "as another user in CI" \
    "test.sh: the rooted suite needs root, so its packages are left out and it will skip" \
    "test.sh: installing with sudo apt-get: fftbench-fake-needy" \
    "  rooted: FAILED: it skipped, which CI (FFTBENCH_CI=1) does not allow: needs root" \
    "FAILED: rooted (1 of 2 suites)."
grep -qE "^  needy: passed in [0-9]+ s$" "$scratch/user.txt" || fail "as another user the needy suite did not pass"
grep -q "fftbench-fake-rooted" "$scratch/fake/apt.log" && fail "as another user the root suite's package was installed"

# On a terminal: the progress redrawn in place.
if ! command -v script >/dev/null 2>&1; then
    [ "${FFTBENCH_CI:-0}" = 0 ] || fail "no 'script' (bsdutils) to run test.sh on a terminal"
    [ $failed -eq 0 ] && echo "SKIPPED: no 'script' (bsdutils) to run test.sh on a terminal"
    [ $failed -eq 0 ] && exit 77
    exit 1
fi
COLUMNS=60 FFTBENCH_JOBS=1 FFTBENCH_CI=0 script -qec "'$scratch/scripts/test.sh' standin long" /dev/null \
    </dev/null 2>&1 | stamp >"$scratch/tty.raw"
escape=$(printf '\033')
grep -q "$escape\[[0-9]*A$escape\[J" "$scratch/tty.raw" || fail "on a terminal the progress is not redrawn in place"
sed "s/$escape\[[0-9]*[AJ]//g" "$scratch/tty.raw" >"$scratch/tty.out"
cut -d ' ' -f 2- "$scratch/tty.out" >"$scratch/tty.txt"
progressBefore "$scratch/tty.out" "  standin: test [1-9]/5 \([0-9]+ s\)" "  standin: passed in" "on a terminal"
progressBefore "$scratch/tty.out" "  long: [a-z].*\.\.\. \([0-9]+ s\)" "  long: passed in" "a long phase on a terminal"
has "$scratch/tty.txt" "on a terminal" \
    "test.sh: running 2 suites side by side on 1 processor:" "  standin: a workflow of a few seconds; 1 job" \
    "All 2 suites passed or were skipped."
# Each of its lines within the 60 columns, cut only where a word of the
# phase ends.
grep -E "^  long: .* \([0-9]+ s\)$" "$scratch/tty.txt" | grep -v "^  long: done " | sort -u |
    while IFS= read -r line; do
        [ ${#line} -le 59 ] || echo "FAIL: on a terminal of 60 columns the line '$line' is ${#line} long"
        shown=${line#  long: }
        shown=${shown% (*}
        case $shown in
        *...)
            case "$longPhase " in
            "${shown%...} "* | "${shown%...}, "*) ;;
            *) echo "FAIL: on a terminal the phase is cut inside a word: '$line'" ;;
            esac
            ;;
        *) echo "FAIL: on a terminal of 60 columns the phase is not cut with '...': '$line'" ;;
        esac
    done >"$scratch/cuts.txt"
[ -s "$scratch/cuts.txt" ] && fail "$(cat "$scratch/cuts.txt")"

[ $failed -eq 0 ] && echo ok
exit $failed
