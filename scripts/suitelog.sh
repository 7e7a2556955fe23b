# shellcheck shell=sh
# Sourced by scripts/test.sh: what a suite's log says, while it runs and
# after.  It reads what every suite prints: a CMake workflow's steps, the
# build's "[ 45%]" or "[12/40]" lines, ctest's "12/158 Test #3: NAME ...
# Passed" lines, and the "name: what it does" lines of a script (the board
# test's "board-test: debootstrap (40 s)").
#
#   logState LOG      one line, fields split by "|": the phase (configure,
#                     build, test or the script's last line of its own), how
#                     far it is (45%, 12/158 or empty), then the tests done,
#                     skipped and failed so far
#   logSkips LOG      one line per skipped test, "NAME: reason", the reason
#                     from ctest's record of the run (LastTest.log in the
#                     folder of each "Test project" line)

logState() { # log
    [ -f "$1" ] || { echo "||0|0|0" && return; }
    awk '
        BEGIN { OFS = "|"; tests = skipped = failed = 0 }
        /^Executing workflow step [0-9]+ of [0-9]+: / { workflow = 1; phase = $7; far = ""; next }
        /^\[ *[0-9]+%\] / { phase = "build"; far = substr($0, 2, index($0, "%") - 1) + 0 "%"; next }
        /^\[[0-9]+\/[0-9]+\] / { phase = "build"; far = substr($1, 2, length($1) - 2); next }
        /^Test project / { phase = "test"; far = ""; next }
        /^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: / {
            phase = "test"
            far = $1
            tests++
            if ($0 ~ /\*\*\*Skipped/) skipped++
            else if ($0 !~ / Passed +[0-9.]+ sec$/) failed++
            next
        }
        !workflow && /^[a-z][a-z0-9_.-]*: [^ ]/ { phase = substr($0, index($0, ": ") + 2); far = ""; next }
        END { gsub(/\|/, "/", phase); print phase, far, tests, skipped, failed }' "$1"
}

logSkips() { # log
    awk '
        /^Test project / { folder = substr($0, 14) }
        /^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: .*\*\*\*Skipped/ {
            name = $0
            sub(/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: /, "", name)
            sub(/ [ .]*\*\*\*Skipped.*$/, "", name)
            print folder "\t" name
        }' "$1" | while IFS="	" read -r folder name; do
        reason=$(skipReason "$folder/Testing/Temporary/LastTest.log" "$name")
        echo "$name: ${reason:-the reason is not in $folder/Testing/Temporary/LastTest.log}"
    done
}

# The reason a test gave for skipping, from the output that ctest recorded:
# the message under GoogleTest's "file:line: Skipped" line, joined into one
# line, or else the test's last line, from its "SKIPPED: " on.
skipReason() { # LastTest.log name
    [ -f "$1" ] || return 0
    wanted=$2 awk '
        BEGIN { wanted = ENVIRON["wanted"] }
        /^[0-9]+\/[0-9]+ Test: / { current = substr($0, index($0, " Test: ") + 7); output = 0; next }
        current != wanted { next }
        /^Output:$/ { output = 1; getline; gtest = 0; message = last = ""; next }
        /^<end of output>$/ {
            if (gtest) print (message != "" ? message : "(no reason given)")
            else { sub(/^.*SKIPPED: /, "", last); print last }
            exit
        }
        !output { next }
        gtest == 1 && /^\[  SKIPPED \] / { gtest = 2; next }
        gtest == 1 { message = message (message == "" ? "" : " ") $0; next }
        /: Skipped$/ && !gtest { gtest = 1; next }
        $0 != "" { last = $0 }' "$1"
}
