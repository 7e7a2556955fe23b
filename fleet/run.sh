#!/bin/sh
# One benchmark run on a board, for fleet.yml (ansible.builtin.script runs
# it there, and skips it when the run's mark exists):
#
#   run.sh MARKS PROGRAM CPU
#
# In the current folder (fftbench_dir, where FFT-tests.txt is), runs
# PROGRAM pinned to CPU ("last": the last processor this board lets us
# use) with standard input from /dev/null, so that the "Press Enter" of a
# log that cannot be opened ends at once instead of hanging the play.
#
# MARKS/PROGRAM.cpu records the processors the program was allowed.
# MARKS/PROGRAM.started holds the boot and the process of a run under way;
# MARKS/PROGRAM.done the exit status of a finished run.  A .started without
# a .done, from another boot or a process that is gone, is a run that was
# cut short (the board rebooted or was switched off); fleet.yml names it and
# runs the program again.  Exits 0 once the run is marked, whatever the
# program's status; non-zero only when the run could not be started or
# marked.
set -u
marks=$1
program=$2
cpu=$3

fail() {
    echo "run.sh: $program: $*" >&2
    exit 1
}

if [ "$cpu" = last ]; then
    # The last number of a list such as 0-3 or 0,2,4-7.
    cpu=$(awk '/^Cpus_allowed_list:/ { n = split($2, a, /[,-]/); print a[n] }' /proc/self/status)
    [ -n "$cpu" ] || fail "cannot read the processors allowed (Cpus_allowed_list in /proc/self/status)"
fi
# A program copied into the folder (fftbench_install: folder), else the
# package's on the PATH.
command=$program
[ ! -x "./$program" ] || command=./$program

mkdir -p "$marks" || fail "cannot create $marks"
boot=$(cat /proc/sys/kernel/random/boot_id 2>/dev/null || echo unknown)
if [ -e "$marks/$program.started" ]; then
    read -r startedBoot startedPid <"$marks/$program.started"
    if [ "$startedBoot" = "$boot" ] && kill -0 "${startedPid:-0}" 2>/dev/null; then
        # The run of an earlier play that was interrupted on the controller
        # still goes on here: it marks itself when it ends (bounded wait).
        waited=0
        while [ ! -e "$marks/$program.done" ] && [ $waited -lt 7200 ]; do
            sleep 5
            waited=$((waited + 5))
        done
        [ -e "$marks/$program.done" ] || fail "the run started by an earlier play (process $startedPid) has not ended after 2 hours"
        echo "$program: finished by the run of an earlier play, status $(cat "$marks/$program.done")"
        exit 0
    fi
    echo "$program: cut short: the earlier run of this run id never finished (the board rebooted or went away during it); running it again"
fi
echo "$boot $$" >"$marks/$program.started.new" &&
    mv -f "$marks/$program.started.new" "$marks/$program.started" ||
    fail "cannot write $marks/$program.started"

status=0
# The processors the program itself is allowed, as it starts, are recorded.
taskset -c "$cpu" sh -c 'awk "/^Cpus_allowed_list:/ { print \$2 }" /proc/self/status >"$1" && shift && exec "$@"' \
    sh "$marks/$program.cpu" "$command" </dev/null >"$marks/$program.out" 2>&1 || status=$?
# Status 127/126: not found or not runnable; taskset's own failure is 1 with
# its message in the output.  Either way the status is what is recorded.
[ ! -e FFT-tests.txt ] || sync FFT-tests.txt
echo "$status" >"$marks/$program.done.new" &&
    sync "$marks/$program.done.new" &&
    mv -f "$marks/$program.done.new" "$marks/$program.done" ||
    fail "cannot write $marks/$program.done"
rm -f "$marks/$program.started"
echo "$program: status $status (on processor $cpu)"
