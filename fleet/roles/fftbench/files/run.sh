#!/bin/sh
# The board's side of the fleet role (ansible.builtin.script runs it there):
#
#   run.sh state DIR RUN CPU PROGRAM...
#       reads what the board has: prints the lines below, changes nothing
#   run.sh run DIR RUN CPU RUN_TIMEOUT LOCK_TIMEOUT IDLE_LOAD IDLE_TIMEOUT IDLE_POLL PROGRAM...
#       makes, in DIR (where FFT-tests.txt grows), each run of run id RUN
#       that has not been made yet, one after the other, and prints the same
#   run.sh seen DIR RUN MARK...
#       marks the finished runs as seen, once the play has their report
#   run.sh runner DIR RUN RUN_TIMEOUT LOCK_TIMEOUT MARK=CPU...
#       (the detached part of "run", started by it)
#
# The runs: each PROGRAM pinned to CPU ("last": the last processor this
# board lets us use), its mark the program's name.  With CPU "each-kind",
# on a board of more than one kind of core (as corekinds, installed with
# the programs, lists them: "Cortex-A7: 0-3"), each PROGRAM on each kind in
# turn, pinned to the last processor of that kind that the board lets us
# use, its mark PROGRAM@KIND (the kind's name with '_' for each blank:
# basebench@Cortex-A7); on a board of one kind, as "last".
#
# The soak: a PROGRAM word soakbench:SECONDS:IDLE:COOLDOWN:CPUS (CPUS "all"
# or a list as 0-3,6) runs soakbench once, last, unpinned, on those
# processors (--cpus; all: every one it may use), its log FFT-soak.txt, its
# mark soakbench; it is stopped past its load, idle and cool-down and
# soakMargin s.
#
# The runs do not depend on the controller's connection: "run" starts them
# in a session of their own (setsid), which outlives the connection, a
# Ctrl-C on the controller and the controller itself, and then waits for
# them (bounded).  A later "run" of the same run id that finds them still
# going waits for them in turn instead of starting them again.
#
# DIR/.fleet/RUN/MARK.state, one line written in place (its space taken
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
# "run" starts it again.  After a run that did not finish with status 0
# the later ones do not run.  MARK.cpu: the processors the program was
# allowed; MARK.out: its standard output.
#
# The lines printed, each "@KEY VALUE" (other lines are messages):
#   @dir DIR (absolute)   @arch MACHINE (uname -m)   @cpus LIST (allowed)
#   @cpu N                CPU as a processor of this board, "last" made its
#                         number; "not-allowed" where the board has no such;
#                         "each-kind" where the runs are on each kind, or
#                         where the kinds are not known yet (no corekinds
#                         before the programs are installed)
#   @jobs MARK...         the runs' marks, in order ("none": not known yet)
#   @state-MARK STATE     as above, "none" for none yet, "cut WHY" for one
#                         cut short, "done STATUS seen|unseen MESSAGE"
#   @todo RUN, ...        what a "run" would run now, by name ("basebench",
#                         "basebench on Cortex-A7"; "none": nothing)
#   @pending yes|no       whether a "run" has anything to do (run, wait
#                         for, or see finished)
#   @problem TEXT         what went wrong, one line each, as the play names it
#   @note TEXT            what the play says of runs that went well
#   @log SIZE SHA1        DIR/FFT-tests.txt (or "none")
#   @soaklog SIZE SHA1    DIR/FFT-soak.txt (or "none")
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

# The kinds of core, as corekinds lists them: the one copied into the
# folder (fftbench_install: folder), else the package's on the PATH.
# Returns 127 where there is none.
coreKinds() {
    if [ -x "$dir/corekinds" ]; then
        "$dir/corekinds"
    elif command -v corekinds >/dev/null 2>&1; then
        corekinds
    else
        return 127
    fi
}

# The runs that CPU asks for, as jobs ("MARK=CPU" words, in order), and
# cpu as printed; kindsNote says how each-kind was taken.  Where each-kind
# is asked and corekinds is not there (yet), jobs is empty.
planJobs() { # cpu program...
    asked=$1
    shift
    jobs="" kindsNote="" kinds="" soakJob="" benches=""
    for program; do
        case $program in
        soakbench:*) soakJob="soakbench=${program#soakbench:}" ;;
        *) benches="${benches:+$benches }$program" ;;
        esac
    done
    # shellcheck disable=SC2086 # the programs' names
    set -- $benches
    if [ "$asked" = each-kind ]; then
        kinds=$(coreKinds 2>&1)
        case $? in
        0) ;;
        127)
            cpu=each-kind
            return 0
            ;;
        *) fail "corekinds failed, so the kinds of core (fftbench_cpu each-kind) are not known: $(printf '%s\n' "$kinds" | tail -n 1)" ;;
        esac
    fi
    if [ "$(printf '%s\n' "$kinds" | grep -c .)" -lt 2 ]; then
        if [ "$asked" = each-kind ]; then
            cpu=$(resolveCpu last)
            kindsNote="one kind of core: each-kind runs as last, on processor $cpu"
        else
            cpu=$(resolveCpu "$asked")
        fi
        for program; do
            jobs="${jobs:+$jobs }$program=$cpu"
        done
        jobs="$jobs${soakJob:+ $soakJob}"
        jobs=${jobs# }
        return 0
    fi
    cpu=each-kind
    while IFS= read -r line <&3; do
        [ -n "$line" ] || continue
        name=${line%%: *}
        last=${line##*[-, ]}
        kind=$(printf '%s' "$name" | tr -c 'A-Za-z0-9.-' '_')
        for program; do
            jobs="${jobs:+$jobs }$program@$kind=$last"
        done
        kindsNote="${kindsNote:+$kindsNote, }$name on processor $last"
    done 3<<KINDS
$kinds
KINDS
    kindsNote="on each kind of core: $kindsNote"
    jobs="$jobs${soakJob:+ $soakJob}"
}

# The soak's settings, from its job's word SECONDS:IDLE:COOLDOWN:CPUS:
# sets soakArgs (soakbench's options) and soakBound (its stop, in s).
soakMargin=120
soakSettings() { # settings
    IFS=: read -r soakSeconds soakIdle soakCool soakCpus <<SOAK
$1
SOAK
    soakArgs="--duration ${soakSeconds}s --idle ${soakIdle}s --cooldown ${soakCool}s"
    [ "$soakCpus" = all ] || soakArgs="$soakArgs --cpus $soakCpus"
    soakBound=$((soakSeconds + soakIdle + soakCool + soakMargin))
}

# A run's name, by its mark: "basebench", "basebench on Cortex-A7".
nameOf() { # mark
    case $1 in
    *@*) printf '%s on %s\n' "${1%%@*}" "$(printf '%s' "${1#*@}" | tr _ ' ')" ;;
    *) printf '%s\n' "$1" ;;
    esac
}

# The marks of the jobs, or of a list of them.
marksOf() { # job...
    for job; do
        printf '%s\n' "${job%=*}"
    done | paste -sd' ' -
}

# A problem's line: a full disk said first.
problem() { # text
    case $1 in
    *"No space left on device"*) echo "@problem disk full: $1" ;;
    *) echo "@problem $1" ;;
    esac
}

# What the play is told: the states of the jobs, and what went wrong in
# them.  Sets nothing; the notes and problems of a "run" (events) come
# before.
report() { # program...
    echo "@dir $dir"
    echo "@arch $(uname -m)"
    echo "@cpus $(allowedCpus)"
    echo "@cpu $cpu"
    [ -z "$kindsNote" ] || echo "@note $kindsNote"
    if [ -z "$jobs" ]; then
        # Each kind, once corekinds is installed.
        echo "@jobs none"
        echo "@todo $(printf '%s\n' "$@" | sed 's/:.*//' | paste -sd, - | sed 's/,/, /g') on each kind of core"
        echo "@pending yes"
        reportLog
        return 0
    fi
    # shellcheck disable=SC2086 # the jobs are words
    echo "@jobs $(marksOf $jobs)"
    # shellcheck disable=SC2086
    toRun=$(for job in $(leftToRun $jobs); do nameOf "${job%=*}"; done | paste -sd, - | sed 's/,/, /g')
    pending=no
    failedOne=""
    for job in $jobs; do
        mark=${job%=*}
        named=$(nameOf "$mark")
        state=$(stateOf "$mark")
        echo "@state-$mark $state"
        # shellcheck disable=SC2086 # the state's words
        set -- $state
        case $1 in
        "done")
            status=$2
            [ "$3" = seen ] || pending=yes
            shift 3
            if [ "$status" != 0 ]; then
                problem "$named of run $run exited with status $status${*:+: $*}"
                failedOne=${failedOne:-$named}
            fi
            ;;
        failed)
            shift 2
            problem "$named of run $run: $*"
            failedOne=${failedOne:-$named}
            pending=yes
            ;;
        cut)
            if [ "$2" = rebooted ]; then
                problem "the board rebooted during $named of run $run: its log holds that run cut short; the next play runs it again"
            else
                problem "$named of run $run was interrupted on the board (killed; the board did not reboot): its log holds that run cut short; the next play runs it again"
            fi
            pending=yes
            ;;
        none)
            if [ -n "$failedOne" ]; then
                problem "$named of run $run not run: $failedOne did not end well"
            else
                pending=yes
            fi
            ;;
        *) pending=yes ;;
        esac
    done
    echo "@todo ${toRun:-none}"
    echo "@pending $pending"
    reportLog
}
reportLog() {
    for log in log:FFT-tests.txt soaklog:FFT-soak.txt; do
        if [ -f "$dir/${log#*:}" ]; then
            echo "@${log%%:*} $(wc -c <"$dir/${log#*:}") $(sha1sum <"$dir/${log#*:}" | cut -d' ' -f1)"
        else
            echo "@${log%%:*} none"
        fi
    done
}

# One line of text, as a mark holds it: each control character a blank, at
# most 300 bytes, and no character cut in half there (nor any byte that is
# not UTF-8: the soak's line says °C).  Without iconv, the bytes as cut.
oneLine() {
    LC_ALL=C tr '\000-\037\177' ' ' | cut -b 1-300 | { iconv -c -f UTF-8 -t UTF-8 2>/dev/null || cat; }
}

# One job of the runner, its state set when it ends: returns 1 where the
# later jobs are not to run.  A benchmark runs pinned to its processor
# within fftbench_run_timeout, the soak on its processors within its bound.
runJob() { # job
    mark=${1%=*} jobCpu=${1##*=}
    program=${mark%%@*}
    log=FFT-tests.txt pin="taskset -c $jobCpu" options="" bound=$runTimeout
    boundText="$runTimeout s (fftbench_run_timeout)"
    if [ "$program" = soakbench ]; then
        soakSettings "$jobCpu"
        log=FFT-soak.txt pin="" options=$soakArgs bound=$soakBound
        boundText="$soakBound s (its load, idle and cool-down and $soakMargin s)"
    fi
    setState "$mark" "$me"
    if [ -e "$log" ] && ! flock -w "$lockTimeout" "$log" true 2>/dev/null; then
        setState "$mark" "failed lock the log $log stayed locked by another process for more than $lockTimeout s (fftbench_lock_timeout); nothing ran"
        return 1
    fi
    # A program copied into the folder (fftbench_install: folder), else
    # the package's on the PATH.
    command=$program
    [ ! -x "./$program" ] || command=./$program
    out="$marks/$mark.out"
    : >"$out" 2>/dev/null || out=/dev/null
    # Standard error is kept for the mark's message; the processors the
    # program itself is allowed, as it starts, are recorded.
    # shellcheck disable=SC2016,SC2086 # the inner shell's words; pin and options are words
    err=$(timeout --foreground -k 10 "$bound" $pin sh -c \
        'awk "/^Cpus_allowed_list:/ { print \$2 }" /proc/self/status >"$1" 2>/dev/null; shift; exec "$@"' \
        sh "$marks/$mark.cpu" "$command" $options </dev/null 2>&1 >"$out")
    status=$?
    # The line that names the failure (the programs' "cannot ..."), else
    # the last one; a soak's wrong results by its verdict.
    last=$(printf '%s\n' "$err" | grep ': cannot ' | tail -n 1)
    [ "$program" != soakbench ] || [ "$status" -ne 3 ] ||
        last=$(sed -n 's/^ Verdict: //p' "$out" 2>/dev/null | tail -n 1)
    [ -n "$last" ] || last=$(printf '%s\n' "$err" | grep -v '^[[:space:]]*$' | tail -n 1)
    [ -n "$last" ] || last=$(grep -v '^[[:space:]]*$' "$out" 2>/dev/null | tail -n 1)
    [ ! -e "$log" ] || sync "$log"
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        case $err in
        *"in use by another run"*)
            setState "$mark" "failed lock the log $log stayed locked by another process: $program waited for it until it was stopped after $boundText"
            ;;
        *) setState "$mark" "failed timeout $program did not end within $boundText and was stopped" ;;
        esac
        return 1
    fi
    setState "$mark" "done $status $(printf '%s' "$last" | oneLine)"
    [ "$status" -eq 0 ]
}

# The detached runs: each job in turn, stopping at the first that fails.
runner() { # run-timeout lock-timeout job...
    runTimeout=$1 lockTimeout=$2
    shift 2
    me="running $boot $$ $(startTime $$)"
    # Stopped, it takes its program with it (its own process group): a run
    # never goes on unmarked.
    trap 'kill -s KILL 0' HUP INT TERM
    cd "$dir" || exit 1
    for job; do
        runJob "$job" || return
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
liveRunner() { # job...
    for job; do
        readState "${job%=*}"
        [ "$word" = running ] || continue
        # shellcheck disable=SC2086 # the state's words
        set -- $rest
        if [ "${1:-}" = "$boot" ] && [ -n "${2:-}" ] && [ "$(startTime "$2")" = "${3:-}" ]; then
            echo "$2"
            return
        fi
    done
}

# What is left to run: the jobs not done, up to the first that failed.
leftToRun() { # job...
    for job; do
        readState "${job%=*}"
        if [ "$word" = "done" ]; then
            # shellcheck disable=SC2086
            set -- $rest
            [ "${1:-}" = 0 ] || return 0
            continue
        fi
        echo "$job"
    done
}

# What an earlier play started and did not see end: what its runner,
# still going (runnerPid), has left to do, or what finished unseen.
noteWentOn() { # job...
    wentOn=""
    for job; do
        mark=${job%=*}
        case $(stateOf "$mark") in
        "done "*" seen"*) ;;
        "done "*) wentOn="${wentOn:+$wentOn, }$(nameOf "$mark")" ;;
        *) [ -z "$runnerPid" ] || wentOn="${wentOn:+$wentOn, }$(nameOf "$mark")" ;;
        esac
    done
    [ -z "$wentOn" ] ||
        echo "@note $wentOn of run $run went on after the play that started them was interrupted, and this one collected them"
}

# Starts the runner of what is left to do ($todo) once the board is idle;
# returns 1 where it never became idle.
startRuns() { # job...
    waitIdle "$idleLoad" "$idleTimeout" "$idlePoll" || {
        echo "@problem never became idle: its load average stayed at or above fftbench_idle_load $idleLoad for $idleTimeout s (last $load); nothing ran"
        return 1
    }
    for job in $todo; do
        mark=${job%=*}
        case $(stateOf "$mark") in
        "cut interrupted")
            echo "@problem $(nameOf "$mark") of run $run was interrupted on the board (killed; the board did not reboot) and ran again: its log holds that run cut short"
            ;;
        "cut rebooted")
            echo "@problem the board rebooted during $(nameOf "$mark") of run $run, which ran again: its log holds that run cut short"
            ;;
        esac
        printf "%-${stateSize}s\n" none >"$marks/$mark.state" || fail "cannot write $marks/$mark.state"
    done
    { cp "$0" "$marks/run.sh.new" && mv -f "$marks/run.sh.new" "$marks/run.sh"; } ||
        fail "cannot copy run.sh into $marks"
    # shellcheck disable=SC2086 # the jobs are words
    echo "@started $(marksOf $todo)"
    # shellcheck disable=SC2086 # the jobs are words
    setsid sh "$marks/run.sh" runner "$dir" "$run" "$runTimeout" "$lockTimeout" $todo \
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
    planJobs "$cpuAsked" "$@"
    if [ -z "$jobs" ]; then
        echo "@problem fftbench_cpu each-kind needs corekinds, which lists the kinds of core, and the programs on this board lack it (install a package that has it); nothing ran"
        report "$@"
        return 0
    fi
    [ "$cpu" != not-allowed ] || fail "the processor $cpuAsked is not one that this board lets us use ($(allowedCpus))"
    programs=$*
    # shellcheck disable=SC2086 # the jobs are words
    set -- $jobs
    mkdir -p "$marks" || fail "cannot create $marks"
    # Two plays that reach this board at once start its runs once.
    exec 8>>"$marks/.lock" || fail "cannot open $marks/.lock"
    flock -w 60 8 || fail "another play held $marks/.lock for a minute"
    runnerPid=$(liveRunner "$@")
    noteWentOn "$@"
    if [ -z "$runnerPid" ]; then
        todo=$(leftToRun "$@")
        if [ -n "$todo" ] && ! startRuns "$@"; then
            # shellcheck disable=SC2086 # the programs' names
            report $programs
            return 0
        fi
    fi
    exec 8>&-
    # Bounded: each run within its run (or the soak's) and lock timeouts,
    # and a minute.
    bound=$((($# * (runTimeout + lockTimeout + 20)) + 60))
    if [ -n "$soakJob" ]; then
        soakSettings "${soakJob#*=}"
        bound=$((bound + soakBound - runTimeout))
    fi
    waited=0
    while [ -n "$(liveRunner "$@")" ]; do
        [ "$waited" -lt "$bound" ] || fail "the runs of $run are still going after $bound s"
        sleep 1
        waited=$((waited + 1))
    done
    # shellcheck disable=SC2086
    report $programs
}

# The play has the report of the finished runs: they are seen.
seenMode() { # mark...
    for mark; do
        [ "$mark" != none ] || continue
        readState "$mark"
        if [ "$word" = "done" ] && [ "$seen" = unseen ]; then
            setState "$mark" "seen $rest"
        fi
    done
}

case $mode in
state)
    [ $# -gt 4 ] || fail "usage: run.sh state DIR RUN CPU PROGRAM..."
    cpuAsked=$4
    shift 4
    planJobs "$cpuAsked" "$@"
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
