# shellcheck shell=sh
# shellcheck disable=SC2034,SC2154 # variables set by the sourcing script, and for it
# Sourced by the tests that make systems of their own
# (scripts/board-test.sh, scripts/fleet-test.sh): what both need, once.
# The sourcing script sets testName (the first word of its lines), logs
# (the folder of its step logs) and work (the folder it works in) first,
# and armName (its binfmt_misc entry's name) before unregister.
#
#   say, skip, die        a line "$testName: ..." on standard output; skip
#                         then exits 77 with "SKIPPED: ...", die exits 1
#                         with "FAILED: ..." on standard error
#   onExit FUNCTION       runs FUNCTION when the script exits (the last one
#                         registered first), after catching INT and TERM; a
#                         function that fails makes the status 1
#   step NAME COMMAND...  runs COMMAND with its output in $logs/NAME.log; on
#                         failure prints the end of that log and dies
#   phase TEXT            says what the test does now, whole, and says it
#                         again at least every 50 s until the next phase
#                         (with the seconds it has taken); the last phase's
#                         time is said when the next begins
#   countRuns [PROGRAM]   the runs (of PROGRAM) in fftlog's CSV on standard
#                         input: each complete run once
#   allowedCpus           this process's processors (Cpus_allowed_list)
#   cpuList LIST          a taskset list, one processor number a line
#   namespacesUsable      network, UTS and mount namespaces can be made
#                         here: sets propagation (private, or unchanged in
#                         a chroot whose / is not a mount point); else sets
#                         whyNot and returns 1
#   netnsExec NAME        the words that run a command in the network
#                         namespace NAME (of ip netns add): ip netns exec
#                         NAME, or where / cannot be made a slave mount
#                         (propagation unchanged), which ip netns exec and
#                         ip -n do first, nsenter into that namespace alone
#   inNetns NAME COMMAND...  COMMAND run so
#   netnsAdd NAME         ip netns add NAME; the first one notes whether
#                         /run/netns was a mount already, which
#                         netnsUnmount leaves
#   netnsUnmount          unmounts /run/netns (and removes it) where this
#                         run's ip netns add made it and no namespace is
#                         left in it
#   debianMirror SUITE    sets mirror (its URI) and mirrorKeyring (the
#                         --keyring=FILE option for debootstrap, or empty)
#                         from the first entry of apt's sources for SUITE
#                         with the main component, in one-line
#                         (sources.list, *.list) or deb822 (*.sources)
#                         format; else sets mirrorProblem and returns 1
#   cachedTarball FILE NAME COMMAND...  FILE, made by the step NAME,
#                         COMMAND, unless it is there: COMMAND writes
#                         FILE.<this process>, which is then renamed, so
#                         that two runs at once never read a half-written
#                         one
#   binfmtUsable          binfmt_misc mounted (mounts it where it can,
#                         as fftbench-binfmt) and enabled; else sets whyNot
#                         and returns 1
#   armRegister NAME FLAGS  registers qemu-arm-static for armhf programs
#                         under NAME-<this process> (FLAGS: F, FC, ...),
#                         after removing the NAME entries of runs that are
#                         gone; else sets armError and returns 1
#   armUnregister NAME    removes this process's NAME entry, where it is
#                         still there (binfmt_misc unmounted by another
#                         process takes its entries with it)
#   binfmtUnmount         unmounts binfmt_misc when a test of ours mounted
#                         it (this run or one beside it that has ended) and
#                         none of ours (fftbench-*) has an entry there
#   unmountBelow DIR      unmounts all below DIR, deepest first; returns 1
#                         when something stays mounted
#   removeWork            removes $work, once nothing is mounted below it;
#                         else says so and returns 1, leaving it there
#   unregister            removes the entry $armName of armRegister where
#                         the script set registered to 1, then
#                         binfmtUnmount; returns 1 where the entry stays
say() { echo "$testName: $*"; }
skip() {
    say "SKIPPED: $*"
    exit 77
}
die() {
    say "FAILED: $*" >&2
    exit 1
}

binfmt=/proc/sys/fs/binfmt_misc

exitSteps=""
onExit() { # function
    [ -n "$exitSteps" ] || {
        trap runExitSteps EXIT
        trap 'exit 130' INT TERM
    }
    exitSteps="$1 $exitSteps"
}
runExitSteps() {
    exitStatus=$?
    trap - EXIT INT TERM
    for exitStep in $exitSteps; do
        "$exitStep" || exitStatus=1
    done
    exit "$exitStatus"
}

step() { # name command...
    stepName=$1
    shift
    "$@" >"$logs/$stepName.log" 2>&1 || {
        tail -n 40 "$logs/$stepName.log" | sed 's/^/    /' >&2
        die "$stepName failed (whole log: ${logs#"$root"/}/$stepName.log)"
    }
}

# The phase's text and start, for the ticker that says it again.
phaseFile=""
phaseStarted=""
tickerPid=""
phase() { # text
    now=$(date +%s)
    if [ -z "$phaseFile" ]; then
        phaseFile=$(mktemp) || die "cannot make a temporary file"
        onExit stopTicker
        phaseTicker &
        tickerPid=$!
    fi
    if [ -n "$phaseStarted" ]; then
        say "$1 (the last phase took $((now - phaseStarted)) s)"
    else
        say "$1"
    fi
    phaseStarted=$now
    printf '%s %s\n' "$now" "$1" >"$phaseFile.new" && mv -f "$phaseFile.new" "$phaseFile"
}
phaseTicker() {
    trap - EXIT INT TERM
    # $$ stays the script's own in this subshell: the ticker ends with it.
    while sleep 50 && kill -0 $$ 2>/dev/null; do
        read -r tickStart tickText <"$phaseFile" 2>/dev/null || exit 0
        say "$tickText ($(($(date +%s) - tickStart)) s so far)"
    done
}
stopTicker() {
    [ -z "$tickerPid" ] || kill "$tickerPid" 2>/dev/null
    [ -z "$tickerPid" ] || wait "$tickerPid" 2>/dev/null
    rm -f "$phaseFile" "$phaseFile.new"
}

countRuns() { # [program]
    awk -F, -v program="${1:-}" 'NR > 1 && (program == "" || $3 == program) { runs[$1] = 1 }
        END { n = 0; for (r in runs) n++; print n }'
}

allowedCpus() {
    awk '/^Cpus_allowed_list:/ { print $2 }' /proc/self/status
}

namespacesUsable() {
    for propagation in private unchanged; do
        nsError=$(unshare --net --uts --mount --propagation "$propagation" true 2>&1) && return 0
        [ -n "${nsFirstError:-}" ] || nsFirstError=$nsError
    done
    whyNot="network, UTS and mount namespaces cannot be made here: $(printf '%s\n' "${nsFirstError:-unshare failed}" | head -n 1)"
    return 1
}

netnsDir=/run/netns
netnsExec() { # name
    if [ "$propagation" = private ]; then
        echo "ip netns exec $1"
    else
        echo "nsenter --net=$netnsDir/$1 --"
    fi
}
inNetns() { # name command...
    inName=$1
    shift
    # shellcheck disable=SC2046 # the words of the command
    $(netnsExec "$inName") "$@"
}
netnsMounted=""
netnsAdd() { # name
    if [ -z "$netnsMounted" ]; then
        netnsMounted=no
        [ -d "$netnsDir" ] || netnsMounted=made
        ! mountpoint -q "$netnsDir" 2>/dev/null || netnsMounted=yes
    fi
    ip netns add "$1"
}
netnsUnmount() {
    [ "$netnsMounted" = no ] || [ "$netnsMounted" = made ] || return 0
    [ -z "$(ls -A "$netnsDir" 2>/dev/null)" ] || return 0
    ! mountpoint -q "$netnsDir" || umount "$netnsDir" || return 1
    [ "$netnsMounted" = no ] || rmdir "$netnsDir"
}

cachedTarball() { # file name command...
    ctFile=$1
    ctName=$2
    shift 2
    [ ! -f "$ctFile" ] || return 0
    mkdir -p "$(dirname "$ctFile")" || die "cannot create the cache folder $(dirname "$ctFile")"
    made="$ctFile.$$"
    onExit removeMade
    step "$ctName" "$@"
    mv "$made" "$ctFile" || die "cannot keep $ctFile"
    made=""
}
made=""
removeMade() {
    [ -z "$made" ] || rm -f "$made"
}

# The URI and keyring (Signed-By) of that entry, one line.
aptMirror() { # suite
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        sed -e 's/#.*//' "$file" | awk -v suite="$1" '
            $1 == "deb" {
                keyring = ""
                i = 2
                if ($2 ~ /^\[/) {
                    while (i <= NF) {
                        if ($i ~ /^\[?signed-by=/) {
                            keyring = $i
                            sub(/^\[?signed-by=/, "", keyring)
                            sub(/\]$/, "", keyring)
                        }
                        if ($i ~ /\]$/)
                            break
                        i++
                    }
                    i++
                }
                if ($(i + 1) != suite)
                    next
                for (c = i + 2; c <= NF; c++)
                    if ($c == "main") {
                        print $i, keyring
                        exit
                    }
            }'
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk -v suite="$1" '
            function stanza() {
                if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " suite " ") &&
                    (" " components " ") ~ / main / && enabled != "no" && uris != "") {
                    split(uris, u, " ")
                    print u[1], keyring
                    found = 1
                    exit
                }
                types = uris = suites = components = keyring = enabled = ""
            }
            /^#/ { next }
            /^[ \t]*$/ { stanza(); next }
            {
                key = tolower($1)
                value = $0
                sub(/^[^:]*:[ \t]*/, "", value)
                if (key == "types:") types = value
                else if (key == "uris:") uris = value
                else if (key == "suites:") suites = value
                else if (key == "components:") components = value
                else if (key == "signed-by:") keyring = value
                else if (key == "enabled:") enabled = tolower(value)
            }
            END { if (!found) stanza() }' "$file"
    done
}

debianMirror() { # suite
    dmSuite=$1
    # shellcheck disable=SC2046 # the URI and the keyring are words
    set -- $(aptMirror "$dmSuite" | head -n 1)
    mirror=${1:-}
    mirrorKeyring=""
    mirrorProblem=""
    if [ -z "$mirror" ]; then
        mirrorProblem="no Debian entry for $dmSuite with 'main' in apt's sources (/etc/apt/sources.list, /etc/apt/sources.list.d/)"
        return 1
    fi
    case $mirror in
    http://* | https://* | file:/*) ;;
    *)
        mirrorProblem="apt's $dmSuite mirror $mirror is not one that debootstrap can use"
        return 1
        ;;
    esac
    if [ -n "${2:-}" ]; then
        if [ ! -f "$2" ]; then
            mirrorProblem="the keyring $2 that apt's sources name does not exist"
            return 1
        fi
        mirrorKeyring="--keyring=$2"
    fi
}

# Two tests side by side may mount binfmt_misc at the same moment, and the
# one that ends unmounts it where no entry of ours is left, between the other
# one's look and its entry: each step tries again, a few times.
binfmtUsable() {
    for bfTry in 1 2 3 4 5; do
        [ -e "$binfmt/status" ] ||
            bfError=$(mount -t binfmt_misc fftbench-binfmt "$binfmt" 2>&1) ||
            [ -e "$binfmt/status" ] || {
            whyNot="binfmt_misc cannot be mounted here: $(printf '%s\n' "${bfError:-mount failed}" | head -n 1)"
            return 1
        }
        case $(cat "$binfmt/status" 2>/dev/null) in
        enabled) return 0 ;;
        disabled)
            whyNot="binfmt_misc is disabled on this machine"
            return 1
            ;;
        esac
    done
    whyNot="binfmt_misc was unmounted $bfTry times while this test looked at it"
    return 1
}

armRegister() { # name flags
    for bfStale in "$binfmt/$1"-*; do
        [ -e "$bfStale" ] || continue
        kill -0 "${bfStale##*-}" 2>/dev/null || echo -1 >"$bfStale"
    done
    bfMagic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x28\x00'
    bfMask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    for bfTry in 1 2 3 4 5; do
        armError=$({ printf ':%s:M::%s:%s:%s:%s\n' "$1-$$" "$bfMagic" "$bfMask" \
            "$(command -v qemu-arm-static)" "$2" >"$binfmt/register"; } 2>&1) && return 0
        [ ! -e "$binfmt/register" ] || return 1
        binfmtUsable || {
            armError=$whyNot
            return 1
        }
    done
    return 1
}

armUnregister() { # name
    [ ! -e "$binfmt/$1-$$" ] || echo -1 >"$binfmt/$1-$$"
}

# Whether the binfmt_misc mounted there is one of ours: the last mount of
# that folder, with our name as its source.
binfmtOurs() {
    awk -v dir="$binfmt" '$2 == dir { source = $1 } END { exit source != "fftbench-binfmt" }' /proc/mounts
}
# (Unmounting would end the entries of another test that is still running;
# the last of two tests side by side unmounts what the first mounted.)
binfmtUnmount() {
    while [ -e "$binfmt/status" ] && binfmtOurs; do
        bfOthers=""
        for bfOther in "$binfmt"/fftbench-*; do
            [ ! -e "$bfOther" ] || bfOthers="$bfOthers ${bfOther##*/}"
        done
        if [ -n "$bfOthers" ]; then
            echo "binfmt_misc stays mounted: another test uses it (${bfOthers# })"
            return 0
        fi
        # (Where it is gone, the other test's end unmounted it meanwhile.)
        umount "$binfmt" || [ ! -e "$binfmt/status" ] || return 1
    done
}

unmountBelow() { # dir
    awk -v dir="$1/" 'index($2 "/", dir) == 1 { print $2 }' /proc/mounts | sort -r |
        while read -r point; do
            umount "$point" 2>/dev/null || umount -l "$point"
        done
    ! awk -v dir="$1/" 'index($2 "/", dir) == 1 { found = 1 } END { exit !found }' /proc/mounts
}

cpuList() { # list
    echo "$1" | awk -F, '{
        for (i = 1; i <= NF; i++) {
            n = split($i, r, "-")
            for (c = r[1] + 0; c <= (n > 1 ? r[2] : r[1]) + 0; c++)
                print c
        }
    }'
}

removeWork() {
    [ -e "$work" ] || return 0
    if unmountBelow "$work"; then
        rm -rf --one-file-system "$work"
    else
        say "could not unmount everything below $work; left it there" >&2
        return 1
    fi
}

registered=0
unregister() {
    [ "$registered" -eq 0 ] || armUnregister "$armName" || return 1
    binfmtUnmount
}
