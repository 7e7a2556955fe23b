#!/bin/sh
# The board's side of the fleet role (ansible.builtin.script runs it there):
#
#   run.sh state DIR RUN CPU PROGRAM...
#       reads what the board has: prints the lines below, changes nothing
#   run.sh run DIR RUN CPU RUN_TIMEOUT LOCK_TIMEOUT IDLE_LOAD IDLE_TIMEOUT IDLE_POLL PROGRAM...
#       runs, in DIR (where FFT-tests.txt grows), each PROGRAM of run id RUN
#       that has not run yet, one after the other, pinned to CPU ("last":
#       the last processor this board lets us use), and prints the same
#   run.sh seen DIR RUN PROGRAM...
#       marks the finished runs as seen, once the play has their report
#   run.sh runner ...
#       (the detached part of "run", started by it)
#
# The runs do not depend on the controller's connection: "run" starts them
# in a session of their own (setsid), which outlives the connection, a
# Ctrl-C on the controller and the controller itself, and then waits for
# them (bounded).  A later "run" of the same run id that finds them still
# going waits for them in turn instead of starting them again.
#
# DIR/.fleet/RUN/PROGRAM.state, one line written in place (its space taken
# before the run, so that a disk that fills during the run cannot cost the
# mark):
#   running BOOT PID START   under way in the runner PID (START: its start
#                            time, so that a process id used again within
#                            the boot is not taken for it)
#   done STATUS MESSAGE      finished with the program's exit status and
#                            the last line it wrote on standard error that
#                            says what it cannot do (else its last line
#                            there, or on standard output); final for this
#                            run id
#   failed WHY MESSAGE       not finished for a reason of the board's
#                            (WHY: lock, timeout); run again by the next play
#   seen STATUS MESSAGE      a "done" whose report the play has (a "done"
#                            left names a run that went on after the play
#                            that started it was interrupted or lost its
#                            link)
# A "running" whose runner is gone was cut short: "interrupted" where the
# board's boot id is the same (killed), "rebooted" where it is not; the next
# "run" starts it again.  After a program that did not finish with status 0
# the later ones do not run.  PROGRAM.cpu: the processors the program was
# allowed; PROGRAM.out: its standard output.
#
# The lines printed, each "@KEY VALUE" (other lines are messages):
#   @dir DIR (absolute)   @arch MACHINE (uname -m)   @cpus LIST (allowed)
#   @cpu N                CPU as a processor of this board, "last" made its
#                         number; "not-allowed" where the board has no such
#   @state-PROGRAM STATE  as above, "none" for none yet, "cut WHY" for one
#                         cut short, "done STATUS seen|unseen MESSAGE"
#   @todo PROGRAM...      what a "run" would run now ("none": nothing)
#   @pending yes|no       whether a "run" has anything to do (run, wait
#                         for, or see finished)
#   @problem TEXT         what went wrong, one line each, as the play names it
#   @note TEXT            what the play says of a run that went well
#   @log SIZE SHA1        DIR/FFT-tests.txt (or "none")
# Exits non-zero only where it cannot do its part, with one line on
# standard error that says why.
set -u

fail() {
    echo "run.sh: $*" >&2
    exit 1
}

mode=${1:-}
dir=${2:-}
run=${3:-}
if [ -z "$dir" ] || [ -z "$run" ]; then
    fail "usage: run.sh state|run DIR RUN ..."
fi
tilde='~'
case $dir in
"$tilde") dir=$HOME ;;
"$tilde"/*) dir=$HOME/${dir#"$tilde"/} ;;
/*) ;;
*) dir=$HOME/$dir ;;
esac
marks=$dir/.fleet/$run
boot=$(cat /proc/sys/kernel/random/boot_id 2>/dev/null || echo unknown)

# The start time of a process (field 22 of /proc/PID/stat), or nothing.
startTime() { # pid
    sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f20
}

# A state file holds one line of a fixed size, rewritten in place.
stateSize=500
setState() { # program text
    printf "%-${stateSize}.${stateSize}s\n" "$2" 1<>"$marks/$1.state"
}
readState() { # program: sets word, rest and seen (of a done one)
    word=none rest="" seen=unseen
    [ -f "$marks/$1.state" ] || return 0
    read -r word rest <"$marks/$1.state" || true
    [ -n "$word" ] || word=none
    if [ "$word" = seen ]; then
        word="done" seen=seen
    fi
}

# The state of a program as printed, with a run cut short found out.
stateOf() { # program
    readState "$1"
    case $word in
    running)
        # shellcheck disable=SC2086 # the state's words
        set -- "$1" $rest
        if [ "${2:-}" != "$boot" ]; then
            echo "cut rebooted"
        elif [ -n "${3:-}" ] && [ "$(startTime "$3")" = "${4:-}" ]; then
            echo running
        else
            echo "cut interrupted"
        fi
        ;;
    done)
        status=${rest%% *}
        message=${rest#"$status"}
        echo "done $status $seen${message}"
        ;;
    *) echo "$word${rest:+ $rest}" ;;
    esac
}

allowedCpus() {
    awk '/^Cpus_allowed_list:/ { print $2 }' /proc/self/status
}

# CPU as this board's processor number, or not-allowed.
resolveCpu() { # cpu
    allowedCpus | awk -v want="$1" '{
        n = split($1, parts, ",")
        for (i = 1; i <= n; i++) {
            m = split(parts[i], r, "-")
            for (c = r[1] + 0; c <= r[m] + 0; c++) {
                last = c
                if (want == c "")
                    found = c
            }
        }
        if (want == "last" && last != "")
            print last
        else if (found != "")
            print found
        else
            print "not-allowed"
    }'
}

# A problem's line: a full disk said first.
problem() { # text
    case $1 in
    *"No space left on device"*) echo "@problem disk full: $1" ;;
    *) echo "@problem $1" ;;
    esac
}

# What the play is told: the states, and what went wrong in them.  Sets
# nothing; the notes and problems of a "run" (events) come before.
report() { # program...
    echo "@dir $dir"
    echo "@arch $(uname -m)"
    echo "@cpus $(allowedCpus)"
    echo "@cpu $cpu"
    todo=$(leftToRun "$@" | paste -sd' ' -)
    pending=no
    failedOne=""
    for program; do
        state=$(stateOf "$program")
        echo "@state-$program $state"
        # shellcheck disable=SC2086 # the state's words
        set -- $state
        case $1 in
        "done")
            status=$2
            [ "$3" = seen ] || pending=yes
            shift 3
            if [ "$status" != 0 ]; then
                problem "$program of run $run exited with status $status${*:+: $*}"
                failedOne=${failedOne:-$program}
            fi
            ;;
        failed)
            shift 2
            problem "$program of run $run: $*"
            failedOne=${failedOne:-$program}
            pending=yes
            ;;
        cut)
            if [ "$2" = rebooted ]; then
                problem "the board rebooted during $program of run $run: its log holds that run cut short; the next play runs it again"
            else
                problem "$program of run $run was interrupted on the board (killed; the board did not reboot): its log holds that run cut short; the next play runs it again"
            fi
            pending=yes
            ;;
        none)
            if [ -n "$failedOne" ]; then
                problem "$program of run $run not run: $failedOne did not end well"
            else
                pending=yes
            fi
            ;;
        *) pending=yes ;;
        esac
    done
    echo "@todo ${todo:-none}"
    echo "@pending $pending"
    if [ -f "$dir/FFT-tests.txt" ]; then
        echo "@log $(wc -c <"$dir/FFT-tests.txt") $(sha1sum <"$dir/FFT-tests.txt" | cut -d' ' -f1)"
    else
        echo "@log none"
    fi
}

# One line of printable text, as a mark holds it.
oneLine() {
    tr -c '[:print:]' ' ' | cut -c 1-300
}

# The detached runs: each program in turn, stopping at the first that fails.
runner() { # cpu run-timeout lock-timeout program...
    cpu=$1 runTimeout=$2 lockTimeout=$3
    shift 3
    me="running $boot $$ $(startTime $$)"
    # Stopped, it takes its program with it (its own process group): a run
    # never goes on unmarked.
    trap 'kill -s KILL 0' HUP INT TERM
    cd "$dir" || exit 1
    for program; do
        setState "$program" "$me"
        if [ -e FFT-tests.txt ] && ! flock -w "$lockTimeout" FFT-tests.txt true 2>/dev/null; then
            setState "$program" "failed lock the log FFT-tests.txt stayed locked by another process for more than $lockTimeout s (fftbench_lock_timeout); nothing ran"
            return
        fi
        # A program copied into the folder (fftbench_install: folder), else
        # the package's on the PATH.
        command=$program
        [ ! -x "./$program" ] || command=./$program
        out="$marks/$program.out"
        : >"$out" 2>/dev/null || out=/dev/null
        # Standard error is kept for the mark's message; the processors the
        # program itself is allowed, as it starts, are recorded.
        # shellcheck disable=SC2016 # the inner shell's words
        err=$(timeout --foreground -k 10 "$runTimeout" taskset -c "$cpu" sh -c \
            'awk "/^Cpus_allowed_list:/ { print \$2 }" /proc/self/status >"$1" 2>/dev/null; shift; exec "$@"' \
            sh "$marks/$program.cpu" "$command" </dev/null 2>&1 >"$out")
        status=$?
        # The line that names the failure (the programs' "cannot ..."),
        # else the last one.
        last=$(printf '%s\n' "$err" | grep ': cannot ' | tail -n 1)
        [ -n "$last" ] || last=$(printf '%s\n' "$err" | grep -v '^[[:space:]]*$' | tail -n 1)
        [ -n "$last" ] || last=$(grep -v '^[[:space:]]*$' "$out" 2>/dev/null | tail -n 1)
        [ ! -e FFT-tests.txt ] || sync FFT-tests.txt
        if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
            case $err in
            *"in use by another run"*)
                setState "$program" "failed lock the log FFT-tests.txt stayed locked by another process: $program waited for it until it was stopped after $runTimeout s (fftbench_run_timeout)"
                ;;
            *) setState "$program" "failed timeout $program did not end within $runTimeout s (fftbench_run_timeout) and was stopped" ;;
            esac
            return
        fi
        setState "$program" "done $status $(printf '%s' "$last" | oneLine)"
        [ "$status" -eq 0 ] || return
    done
}

# Waits (bounded) until the load average is below the idle load.
waitIdle() { # idle-load timeout poll
    waited=0
    while :; do
        load=$(cut -d' ' -f1 /proc/loadavg)
        ! awk -v l="$load" -v i="$1" 'BEGIN { exit !(l < i) }' || return 0
        [ "$waited" -lt "$2" ] || return 1
        sleep "$3"
        waited=$((waited + $3))
    done
}

# The runner of this run id that is still going, if any: its process id.
liveRunner() { # program...
    for program; do
        readState "$program"
        [ "$word" = running ] || continue
        # shellcheck disable=SC2086 # the state's words
        set -- $rest
        if [ "${1:-}" = "$boot" ] && [ -n "${2:-}" ] && [ "$(startTime "$2")" = "${3:-}" ]; then
            echo "$2"
            return
        fi
    done
}

# What is left to run: the programs not done, up to the first that failed.
leftToRun() { # program...
    for program; do
        readState "$program"
        if [ "$word" = "done" ]; then
            # shellcheck disable=SC2086
            set -- $rest
            [ "${1:-}" = 0 ] || return 0
            continue
        fi
        echo "$program"
    done
}

# What an earlier play started and did not see end: what its runner,
# still going (runnerPid), has left to do, or what finished unseen.
noteWentOn() { # program...
    wentOn=""
    for program; do
        case $(stateOf "$program") in
        "done "*" seen"*) ;;
        "done "*) wentOn="${wentOn:+$wentOn, }$program" ;;
        *) [ -z "$runnerPid" ] || wentOn="${wentOn:+$wentOn, }$program" ;;
        esac
    done
    [ -z "$wentOn" ] ||
        echo "@note $wentOn of run $run went on after the play that started them was interrupted, and this one collected them"
}

# Starts the runner of what is left to do ($todo) once the board is idle;
# returns 1 where it never became idle.
startRuns() { # program...
    waitIdle "$idleLoad" "$idleTimeout" "$idlePoll" || {
        echo "@problem never became idle: its load average stayed at or above fftbench_idle_load $idleLoad for $idleTimeout s (last $load); nothing ran"
        return 1
    }
    for program in $todo; do
        case $(stateOf "$program") in
        "cut interrupted")
            echo "@problem $program of run $run was interrupted on the board (killed; the board did not reboot) and ran again: its log holds that run cut short"
            ;;
        "cut rebooted")
            echo "@problem the board rebooted during $program of run $run, which ran again: its log holds that run cut short"
            ;;
        esac
        printf "%-${stateSize}s\n" none >"$marks/$program.state" || fail "cannot write $marks/$program.state"
    done
    { cp "$0" "$marks/run.sh.new" && mv -f "$marks/run.sh.new" "$marks/run.sh"; } ||
        fail "cannot copy run.sh into $marks"
    echo "@started $todo"
    # shellcheck disable=SC2086 # the programs' names
    setsid sh "$marks/run.sh" runner "$dir" "$run" "$cpu" "$runTimeout" "$lockTimeout" $todo \
        </dev/null >/dev/null 2>&1 &
    tries=0
    while [ -z "$(liveRunner "$@")" ] && [ "$(leftToRun "$@")" = "$todo" ] && [ $tries -lt 100 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
}

runMode() { # cpu run-timeout lock-timeout idle-load idle-timeout idle-poll program...
    cpuAsked=$1 runTimeout=$2 lockTimeout=$3 idleLoad=$4 idleTimeout=$5 idlePoll=$6
    shift 6
    cpu=$(resolveCpu "$cpuAsked")
    [ "$cpu" != not-allowed ] || fail "the processor $cpuAsked is not one that this board lets us use ($(allowedCpus))"
    mkdir -p "$marks" || fail "cannot create $marks"
    # Two plays that reach this board at once start its runs once.
    exec 8>>"$marks/.lock" || fail "cannot open $marks/.lock"
    flock -w 60 8 || fail "another play held $marks/.lock for a minute"
    runnerPid=$(liveRunner "$@")
    noteWentOn "$@"
    if [ -z "$runnerPid" ]; then
        todo=$(leftToRun "$@")
        if [ -n "$todo" ] && ! startRuns "$@"; then
            report "$@"
            return 0
        fi
    fi
    exec 8>&-
    # Bounded: each program within its run and lock timeouts, and a minute.
    bound=$((($# * (runTimeout + lockTimeout + 20)) + 60))
    waited=0
    while [ -n "$(liveRunner "$@")" ]; do
        [ "$waited" -lt "$bound" ] || fail "the runs of $run are still going after $bound s"
        sleep 1
        waited=$((waited + 1))
    done
    report "$@"
}

# The play has the report of the finished runs: they are seen.
seenMode() { # program...
    for program; do
        readState "$program"
        if [ "$word" = "done" ] && [ "$seen" = unseen ]; then
            setState "$program" "seen $rest"
        fi
    done
}

case $mode in
state)
    [ $# -gt 4 ] || fail "usage: run.sh state DIR RUN CPU PROGRAM..."
    cpu=$(resolveCpu "$4")
    shift 4
    report "$@"
    ;;
run)
    shift 3
    [ $# -gt 6 ] || fail "usage: run.sh run DIR RUN CPU RUN_TIMEOUT LOCK_TIMEOUT IDLE_LOAD IDLE_TIMEOUT IDLE_POLL PROGRAM..."
    runMode "$@"
    ;;
seen)
    shift 3
    seenMode "$@"
    ;;
runner)
    shift 3
    runner "$@"
    ;;
*) fail "usage: run.sh state|run DIR RUN ..." ;;
esac
