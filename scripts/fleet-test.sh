#!/bin/sh
# The fleet play (fleet/fleet.yml and its role), tested on this machine
# against four boards that the test makes.  Each board is a network
# namespace of its own with its own sshd, host key, hostname (a UTS
# namespace) and mount namespace, on an address inside a bridge in a
# namespace the test made (the lab, where ansible-playbook runs); no other
# address is ever reached.
#
#   b1  a bare armhf Debian 12 system (debootstrap, as the board test makes
#       it) under qemu-user through binfmt_misc, chrooted, with its own
#       armhf sshd; it installs the real armhf package with apt, as an
#       ordinary user through sudo, inside that system only;
#   b2, b3, b10  x86-64 boards of this machine's programs (fftbench_install:
#       folder), each with a folder of its own and a boot id of its own (so
#       that a board can "reboot"); b10's folder is a small tmpfs (a disk
#       that fills), and its name sorts after b3 only naturally.  For one
#       case b3 becomes a fake machine of two kinds of core and b2 one of
#       one kind (a cpuinfo and a cpu folder of sysfs bound over theirs).
#
# The cases are the table below, in order, each a function that plays on
# the state the one before left; the runs in a log are counted by fftlog
# (its CSV).
#
# Needs root (namespaces, chroot, binfmt_misc) and the packages of the
# fleet suite in scripts/packages.txt (installed with apt-get where
# missing), and the Debian mirror of apt's sources for the first run.
# Exit status 0 passed, 77 skipped (not root, namespaces or binfmt_misc
# cannot be used here), 1 failed.  Works in build/fleet-test/ and removes
# it at the end with every namespace, process, mount and binfmt_misc entry
# it made; the plays' logs stay in build/fleet-test-logs/.
#
#   scripts/fleet-test.sh            the test
#   scripts/fleet-test.sh --check    only whether it would run here: prints
#                                    the reason and exits 77 where it would
#                                    skip, else exits 0
#   scripts/fleet-test.sh --measure N  no test: one full play over N boards
#                                    (b1 the armhf one, the others x86-64,
#                                    spread over the processors), and its
#                                    wall time
#
# Variables:
#   FFTBENCH_BOARD_CACHE   where the armhf system is kept between runs
#                          (default /var/cache/fftbench, beside the board
#                          test's): the downloaded packages and the
#                          finished system; delete them to make it afresh
#   FFTBENCH_FLEET_CASES   only these cases (names from the table, in its
#                          order; the full play always comes first), as
#                          when a change is tried against one case
#   CMAKE_BUILD_PARALLEL_LEVEL  jobs of the packages' builds
#   FFTBENCH_INSTALL=0     install nothing (scripts/packages.sh)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
work="$root/build/fleet-test"
logs="$root/build/fleet-test-logs"
testName=fleet-test
. "$root/scripts/test-helpers.sh"

cases='
fullPlay      1. a full play: the packages built from the presets, every board run and collected, a row per board in natural order
repeatPlay    2. the same run id again: nothing runs and nothing is fetched; once more, nothing changes at all
awayPlay      3. b3 goes away during its blockbench: named, the others collected; back after a reboot, it runs blockbench again, named as rebooted
stoppedPlay   4. the controller interrupted (SIGINT) during b2'"'"'s basebench: the runs go on; the same command collects them once and says so
cutLink       5. b2'"'"'s link cut during its basebench: named as gone; back, the same command collects the runs once and says so
killedRun     6. b3'"'"'s run killed on the board (the same boot): named interrupted; the next play runs it again
diskFull      7. b10'"'"'s disk fills during its runs: named "disk full"; with space again, nothing runs twice
twoPlays      8. two plays on one collect folder: the second is refused at its start, the first goes on
heldLock      9. b2'"'"'s log locked by another process past fftbench_lock_timeout: named, nothing run
hungProgram   10. a program that hangs on b3, with --tags run,collect,summary: stopped after fftbench_run_timeout and named
neverIdle     11. a board that never becomes idle: named, nothing run
failingRuns   12. b1'"'"'s log cannot be opened: basebench named with its status and message, blockbench not run
badNames      13. boards named "..", "../escape", "a/b" and "pi|pe" refused before anything is written; localhost a board like any other
dryRun        14. --check: what would be installed, run and collected is said; nothing changes, no summary is written
groupLimit    15. -l with a group, the default run id, ready packages and no build folder yet (a fresh clone): those boards run, the summary is theirs
reflashed     16. b2 reflashed: named by its changed host key; known again, it runs afresh and its old log stays beside the new
eachKind      17. fftbench_cpu each-kind on b3, a fake machine of two kinds of core, and b2, one of one kind: b3 runs each program on each kind, pinned to the last processor of it; killed on its second kind, the next play runs only that kind again, and the one after nothing; b2 runs as with last
burnIn        18. a burn-in of seconds: soak settings out of range named before anything runs; --tags soak soaks b1, b2 and b10 alone, each soak collected beside the log and summarised as stable; b2'"'"'s next soak killed on the board: named interrupted, its soak cut short; then b3 soaks after its benchmarks with the seam build of soakbench (a wrong result planted): named as a failure, its soak row WRONG
lintFleet     19. ansible-lint (production profile) and yamllint pass on the fleet
'

suite=bookworm
# The armhf board's system: minbase with what Ansible, apt and the board's
# login need.
include=python3,python3-apt,openssh-server,sudo
ns=fftbench-fleet-$$
net=10.231.0
boards="b1 b2 b3 b10"
collect="$work/collect"
summary="$collect/fleet-summary.md"
inventory="$work/inventory.yml"
ready="$work/ready"
packagesBuilt="$root/build/fleet-packages"
fftlog="$packagesBuilt/unpacked-amd64/usr/bin/fftlog"
# The programs that folder mode copies, as the package holds them.
packaged="basebench blockbench corekinds soakbench"

# Whether the test can run here, else sets whyNot and returns 1.
whyNot=""
canRun() {
    if [ "$(id -u)" -ne 0 ]; then
        whyNot="needs root (network namespaces, chroot and binfmt_misc)"
        return 1
    fi
    for tool in ip unshare; do
        command -v $tool >/dev/null 2>&1 || {
            whyNot="no $tool here (iproute2, util-linux)"
            return 1
        }
    done
    namespacesUsable && binfmtUsable
}

# --- The boards ------------------------------------------------------------

address() { echo "$net.1${1#b}"; }
home() {
    case $1 in
    b1) echo "$work/b1/system/home/board" ;;
    *) echo "$work/$1/home" ;;
    esac
}
boardLog() { echo "$(home "$1")/fftbench/FFT-tests.txt"; }
marks() { echo "$(home "$1")/fftbench/.fleet/$2"; }
runs() { "$fftlog" --csv "$1" 2>/dev/null | countRuns ""; }

# Every namespace this run made, with all that runs in it.
nsMade=""
stopNamespace() { # name
    pids=$(ip netns pids "$1" 2>/dev/null)
    # shellcheck disable=SC2086 # one process id a word
    [ -z "$pids" ] || kill -s KILL $pids 2>/dev/null
    tries=0
    while [ -n "$(ip netns pids "$1" 2>/dev/null)" ] && [ $tries -lt 50 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
}
removeNamespaces() {
    for name in $nsMade; do
        stopNamespace "$name"
        ip netns delete "$name" || return 1
    done
    netnsUnmount
}
armName=fftbench-fleet-arm
madeRunSshd=0
removeRunSshd() {
    [ $madeRunSshd -eq 0 ] || rmdir /run/sshd
}

# The armhf system, kept finished in the cache: made once from the mirror,
# then unpacked in seconds.
armhfSystem() { # folder
    cache=${FFTBENCH_BOARD_CACHE:-/var/cache/fftbench}
    system="$cache/fleet-$suite-armhf-system.tgz"
    if [ ! -f "$system" ]; then
        debianMirror "$suite" || die "$mirrorProblem"
        phase "making the armhf system (debootstrap under qemu, about 3 minutes, once: then kept in $cache)"
        packages="$cache/debootstrap-$suite-armhf-fleet.tgz"
        # shellcheck disable=SC2086 # mirrorKeyring is one word or none
        cachedTarball "$packages" debootstrap-download debootstrap --arch=armhf --variant=minbase $mirrorKeyring \
            --include="$include" --make-tarball="$packages.$$" "$suite" "$work/download" "$mirror"
        rm -rf "$work/download"
        # shellcheck disable=SC2086
        step debootstrap debootstrap --arch=armhf --variant=minbase $mirrorKeyring \
            --include="$include" --unpack-tarball="$packages" "$suite" "$work/system" "$mirror"
        rm -f "$work/system/etc/ssh/ssh_host_"*
        cachedTarball "$system" keep-system tar -czf "$system.$$" -C "$work/system" .
        rm -rf --one-file-system "$work/system"
        say "made the armhf system and kept it in $system (delete it to make it afresh)"
    fi
    { mkdir -p "$1" && tar -xzf "$system" -C "$1"; } || die "cannot unpack $system"
}

# The lab: the controller's namespace with the bridge the boards join.
makeLab() {
    lab=$ns-lab
    netnsAdd "$lab" || die "cannot make the network namespace $lab"
    nsMade="$lab"
    {
        inNetns "$lab" ip link set lo up &&
            inNetns "$lab" ip link add br0 type bridge &&
            inNetns "$lab" ip addr add "$net.1/24" dev br0 &&
            inNetns "$lab" ip link set br0 up
    } || die "cannot make the lab's bridge"
    ssh-keygen -q -t ed25519 -N '' -C fleet-test -f "$work/id" || die "cannot make the controller's key"
    knownHosts="$work/known_hosts"
    : >"$knownHosts"
}

# A board's namespace, joined to the lab's bridge.
makeNetwork() { # board
    name=$ns-$1
    netnsAdd "$name" || die "cannot make the network namespace $name"
    nsMade="$nsMade $name"
    {
        inNetns "$lab" ip link add "v$1" type veth peer name eth0 netns "$name" &&
            inNetns "$lab" ip link set "v$1" master br0 up &&
            inNetns "$name" ip link set lo up &&
            inNetns "$name" ip addr add "$(address "$1")/24" dev eth0 &&
            inNetns "$name" ip link set eth0 up
    } || die "cannot join $1 to the lab"
}

# A new host key for the board (also after a reflash).
hostKey() { # board folder-of-keys
    rm -f "$2/ssh_host_ed25519_key" "$2/ssh_host_ed25519_key.pub"
    ssh-keygen -q -t ed25519 -N '' -C "$1" -f "$2/ssh_host_ed25519_key" || die "cannot make $1's host key"
}

# b1: the armhf system, its user `board` with sudo, its own sshd.  The
# system is a mount of its own, private, so that what its namespace mounts
# below it stays there whatever the propagation of the rest.
armhfBoard() {
    dir="$work/b1/system"
    armhfSystem "$dir"
    { mount --bind "$dir" "$dir" && mount --make-private "$dir"; } || die "cannot make $dir a private mount"
    chroot "$dir" /usr/sbin/useradd --create-home --shell /bin/sh board || die "cannot add the user board on b1"
    mkdir -p "$dir/home/board/.ssh" "$dir/run/sshd"
    cp "$work/id.pub" "$dir/home/board/.ssh/authorized_keys"
    chroot "$dir" chown -R board:board /home/board/.ssh
    echo 'board ALL=(ALL) NOPASSWD: ALL' >"$dir/etc/sudoers.d/board"
    chmod 0440 "$dir/etc/sudoers.d/board"
    echo "127.0.1.1 b1" >>"$dir/etc/hosts"
    hostKey b1 "$dir/etc/ssh"
    printf 'ListenAddress %s\nHostKey /etc/ssh/ssh_host_ed25519_key\nPasswordAuthentication no\n' \
        "$(address b1)" >"$dir/etc/ssh/sshd_config.d/fleet-test.conf"
}

# b2, b3, b10: this machine's programs in a folder of their own (b10's a
# small tmpfs), logged in as root with that folder as the run folder.
hostBoard() { # board
    dir="$work/$1"
    mkdir -p "$dir/home" "$dir/etc"
    if [ "$1" = b10 ]; then
        mount -t tmpfs -o size=4m,mode=0700 fleet-test-disk "$dir/home" || die "cannot mount b10's small disk"
    fi
    mkdir -p "$dir/home/.ssh"
    cp "$work/id.pub" "$dir/home/.ssh/authorized_keys"
    chmod 700 "$dir/home" "$dir/home/.ssh"
    hostKey "$1" "$dir/etc"
    cat >"$dir/etc/sshd_config" <<EOF
ListenAddress $(address "$1")
HostKey $dir/etc/ssh_host_ed25519_key
AuthorizedKeysFile $dir/home/.ssh/authorized_keys
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PidFile none
Subsystem sftp internal-sftp
EOF
}

# Inside a board's mount namespace: the mounts it makes stay there.  Where
# / cannot be made private (a chroot whose / is not a mount point, with
# propagation unchanged), each mount it mounts below is made private.
# shellcheck disable=SC2016 # the inner shell's words
boardInit='private() {
    mount --make-rprivate / 2>/dev/null && return 0
    for point; do
        mount --make-rprivate "$point" 2>/dev/null || return 1
    done
}'

# Starts the board's sshd in its namespaces; waits (bounded) until it
# answers.  A host board gets a new boot id, unless "same" (no reboot),
# and the fake machine of FAKE bound over its /proc/cpuinfo and
# /sys/devices/system/cpu where one is named (fakeMachine).
startBoard() { # board [same|new [FAKE]]
    name=$ns-$1
    dir="$work/$1"
    if [ "$1" = b1 ]; then
        # shellcheck disable=SC2016
        inNetns "$name" unshare --uts --mount --propagation "$propagation" sh -c "$boardInit"'
            private /proc "$2" || { echo "cannot make the mounts private"; exit 1; }
            hostname "$1" && mount -t proc proc "$2/proc" && exec chroot "$2" /usr/sbin/sshd -D -e' \
            sh "$1" "$dir/system" >>"$logs/sshd-$1.log" 2>&1 &
    else
        [ "${2:-}" = same ] || cat /proc/sys/kernel/random/uuid >"$dir/boot_id"
        # shellcheck disable=SC2016
        inNetns "$name" unshare --uts --mount --propagation "$propagation" sh -c "$boardInit"'
            private /proc ${3:+/sys} || { echo "cannot make /proc or /sys private"; exit 1; }
            hostname "$1" && mount --bind "$2/boot_id" /proc/sys/kernel/random/boot_id || exit 1
            if [ -n "$3" ]; then
                mount --bind "$3/cpuinfo" /proc/cpuinfo && mount --bind "$3/cpu" /sys/devices/system/cpu || exit 1
                # An Intel machine of two kinds tells them here too.
                for hybrid in /sys/devices/cpu_core /sys/devices/cpu_atom; do
                    [ ! -d "$hybrid" ] || mount --bind "$3/none" "$hybrid" || exit 1
                done
            fi
            if private /run; then
                mount -t tmpfs tmpfs /run && mkdir /run/sshd || exit 1
            fi
            exec /usr/sbin/sshd -D -e -f "$2/etc/sshd_config"' \
            sh "$1" "$dir" "${3:-}" >>"$logs/sshd-$1.log" 2>&1 &
    fi
    tries=0
    until inNetns "$lab" ssh-keyscan -T 2 -t ed25519 "$(address "$1")" >/dev/null 2>&1; do
        tries=$((tries + 1))
        [ $tries -lt 60 ] || die "$1's sshd does not answer (its log: build/fleet-test-logs/sshd-$1.log)"
        sleep 0.5
    done
}

# Adds the board's key to known_hosts from the key itself, as one would
# from the board's console.
knowBoard() { # board
    case $1 in
    b1) key="$work/b1/system/etc/ssh/ssh_host_ed25519_key.pub" ;;
    *) key="$work/$1/etc/ssh_host_ed25519_key.pub" ;;
    esac
    echo "$(address "$1") $(cut -d' ' -f1,2 "$key")" >>"$knownHosts"
}

# The processors: b1 takes the default (the last one), the others those
# before it among the ones this run may use, in turn.
cpus=$(cpuList "$(allowedCpus)")
lastCpu=$(echo "$cpus" | tail -n 1)
cpuOf() { # board
    echo "$cpus" | awk -v i="${1#b}" '{ c[NR - 1] = $1 } END { print c[((NR - i) % NR + NR) % NR] }'
}

# A fake machine in FOLDER, as tests/kit/fakeboard.hpp makes one: its
# cpuinfo and its cpu folder (to be bound over /proc/cpuinfo and
# /sys/devices/system/cpu), the processors of this machine below SPLIT
# little (Cortex-A7, capacity 446, cpufreq policy0 at 1400 MHz), the others
# big (Cortex-A15, capacity 1024, policy SPLIT at 2000 MHz), each named in
# cpuinfo by its part.  A SPLIT past the last processor: one kind.  (The
# empty folder none hides Intel's two kinds of core.)
processorsMade=$(getconf _NPROCESSORS_CONF)
[ "$processorsMade" -gt "$lastCpu" ] || processorsMade=$((lastCpu + 1))
fakeMachine() { # folder split
    fakeCpu="$1/cpu"
    mkdir -p "$fakeCpu/cpufreq" "$1/none" || die "cannot make the fake machine $1"
    cpu=0
    while [ $cpu -lt "$processorsMade" ]; do
        if [ $cpu -lt "$2" ]; then
            part=0xc07 capacity=446 policy=0 top=1400000
        else
            part=0xc0f capacity=1024 policy=$2 top=2000000
        fi
        mkdir -p "$fakeCpu/cpu$cpu" "$fakeCpu/cpufreq/policy$policy"
        echo "$capacity" >"$fakeCpu/cpu$cpu/cpu_capacity"
        ln -s "../cpufreq/policy$policy" "$fakeCpu/cpu$cpu/cpufreq"
        for file in scaling_cur_freq cpuinfo_max_freq scaling_max_freq; do
            echo "$top" >"$fakeCpu/cpufreq/policy$policy/$file"
        done
        echo performance >"$fakeCpu/cpufreq/policy$policy/scaling_governor"
        printf 'processor\t: %d\nmodel name\t: ARMv7 Processor rev 3 (v7l)\nBogoMIPS\t: 48.00\n' $cpu
        printf 'Features\t: half thumb fastmult vfp edsp neon vfpv3 tls vfpv4 idiva idivt vfpd32 lpae\n'
        printf 'CPU implementer\t: 0x41\nCPU architecture: 7\nCPU variant\t: 0x0\nCPU part\t: %s\nCPU revision\t: 3\n\n' $part
        cpu=$((cpu + 1))
    done >"$1/cpuinfo"
    echo 'Hardware	: Samsung EXYNOS (Flattened Device Tree)' >>"$1/cpuinfo"
    for file in online possible present; do
        echo "0-$((processorsMade - 1))" >"$fakeCpu/$file"
    done
}

writeInventory() {
    cat >"$inventory" <<EOF
all:
  vars:
    ansible_ssh_private_key_file: $work/id
    ansible_ssh_common_args: -o UserKnownHostsFile=$knownHosts -o IdentitiesOnly=yes -o ConnectTimeout=5
    # A link that drops is found within some 6 s.
    ansible_ssh_extra_args: -o ServerAliveInterval=2 -o ServerAliveCountMax=3
    ansible_python_interpreter: /usr/bin/python3
    fftbench_collect: $collect
    fftbench_build: $packagesBuilt
    # The boards share this machine's load average: any load counts as idle.
    fftbench_idle_load: 1000
  children:
    armhf:
      hosts:
EOF
    {
        for board in $boards; do
            [ "$board" != b1 ] || printf '        b1:\n          ansible_host: %s\n          ansible_user: board\n          fftbench_soak_cpus: "%s"\n' "$(address b1)" "$lastCpu"
        done
        printf '    x86:\n      hosts:\n'
        hostsOfInventory
    } >>"$inventory"
}
hostsOfInventory() {
    for board in $boards; do
        [ "$board" = b1 ] || printf '        %s:\n          ansible_host: %s\n          ansible_user: root\n          fftbench_install: folder\n          fftbench_cpu: %s\n          fftbench_soak_cpus: "%s"\n          fftbench_dir: %s\n          ansible_remote_tmp: %s\n' \
            "$board" "$(address "$board")" "$(cpuOf "$board")" "$(cpuOf "$board")" "$(home "$board")/fftbench" "$(home "$board")/.ansible/tmp"
    done
}

setUp() {
    onExit removeWork
    onExit unregister
    onExit removeRunSshd
    onExit removeNamespaces
    onExit stopPlay
    . "$root/scripts/packages.sh"
    ensurePackages fleet-test fleet || die "the fleet suite's packages are not all installed"
    mkdir -p "$logs" || die "cannot create $logs"
    rm -f "$logs"/*.log
    removeWork || die "a folder of an earlier run, $work, is still in use"
    mkdir -p "$work" "$work/ansible"
    : >"$work/ansible.cfg"
    # binfmt_misc: armhf programs start under qemu-arm-static, opened now
    # (F), with the credentials of the program (C), so that sudo works on
    # the board.
    armRegister "$armName" FC || skip "cannot register qemu-arm-static with binfmt_misc here: $armError"
    registered=1
    if [ ! -d /run/sshd ]; then
        mkdir /run/sshd || die "cannot make /run/sshd for the boards' sshd"
        madeRunSshd=1
    fi
    makeLab
    for board in $boards; do
        makeNetwork "$board"
    done
    armhfBoard
    for board in $boards; do
        [ "$board" = b1 ] || hostBoard "$board"
    done
    for board in $boards; do
        startBoard "$board"
        knowBoard "$board"
    done
    writeInventory
    say "$(echo "$boards" | wc -w) boards up: b1 (armhf, $(address b1)), b2 ($(address b2)) ... (network namespaces ${propagation})"
}

# --- The plays -------------------------------------------------------------

# One play in the lab, its output in build/fleet-test-logs/NAME.log; sets
# playStatus.  With "&", it goes on in the background (playPid, in a
# process group of its own, timeout's) until waitPlay.  A play that runs longer than playSeconds is stopped
# (status 124): the plays that build the packages of both architectures
# from their presets get longer (on two processors shared with the other
# suites those builds alone took more than the 15 minutes that every later
# play, with the packages ready, is given).
playSeconds=900
buildingPlaySeconds=2700
playPid=""
play() { # name [&] ansible-playbook-arguments...
    name=$1
    shift
    background=0
    if [ "${1:-}" = "&" ]; then
        background=1
        shift
    fi
    # shellcheck disable=SC2046 # the words that enter the lab
    set -- env ANSIBLE_CONFIG="$work/ansible.cfg" ANSIBLE_HOME="$work/ansible" \
        ANSIBLE_LOCAL_TEMP="$work/ansible/tmp" ANSIBLE_SSH_CONTROL_PATH_DIR="$work/ansible/cp" \
        ANSIBLE_PIPELINING=1 ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 \
        timeout "$playSeconds" $(netnsExec "$lab") ansible-playbook -i "${playInventory:-$inventory}" \
        "$root/fleet/fleet.yml" "$@"
    # Always in the background: a signal to this script ends the wait at
    # once, and the clean-up stops the play.
    "$@" >"$logs/$name.log" 2>&1 </dev/null &
    if [ $background -eq 1 ]; then
        playPid=$!
    else
        foregroundPid=$!
        playStatus=0
        wait "$foregroundPid" || playStatus=$?
        foregroundPid=""
    fi
}
waitPlay() {
    playStatus=0
    wait "$playPid" || playStatus=$?
    playPid=""
}
foregroundPid=""
stopPlay() {
    for pid in $playPid $foregroundPid; do
        kill -s TERM -- "-$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    return 0
}
# Fails with the end of the play's log.
playFailed() { # name why
    tail -n 40 "$logs/$1.log" | sed 's/^/    /' >&2
    die "$1: $2 (whole log: build/fleet-test-logs/$1.log)"
}
expectStatus() { # name 0|failed
    if [ "$2" = 0 ]; then
        [ "$playStatus" -eq 0 ] || playFailed "$1" "exited with $playStatus"
    else
        [ "$playStatus" -ne 0 ] || playFailed "$1" "exited with 0, although $2"
        [ "$playStatus" -ne 124 ] || playFailed "$1" "did not end within $playSeconds s"
    fi
}
# The summary's row of a board: | b1 | armhf | result | log |
row() { grep "^| $1 | " "$summary"; }
expectRow() { # play board text
    row "$2" | grep -qF -- "$3" || playFailed "$1" "the summary's row of $2 does not hold '$3': $(row "$2")"
}
# Waits (bounded) until a board's program of a run id is under way.
waitRunning() { # play board run program
    tries=0
    until grep -qs '^running ' "$(marks "$2" "$3")/$4.state"; do
        tries=$((tries + 1))
        [ $tries -lt 1200 ] || playFailed "$1" "$2 never started its $4"
        sleep 0.1
    done
}
expectRuns() { # play file runs why
    [ "$(runs "$2")" -eq "$3" ] || playFailed "$1" "$4: ${2#"$work"/} holds $(runs "$2") complete runs, not $3"
}

# --- The cases -------------------------------------------------------------

fullPlay() {
    playSeconds=$buildingPlaySeconds
    play full -e fftbench_run=r1
    playSeconds=900
    expectStatus full 0
    [ -x "$fftlog" ] || playFailed full "no controller's fftlog in build/fleet-packages"
    for board in $boards; do
        expectRuns full "$collect/$board/FFT-tests.txt" 2 "$board's collected log"
        cmp -s "$collect/$board/FFT-tests.txt" "$(boardLog "$board")" ||
            playFailed full "$board's collected log is not the board's"
        expectRow full "$board" "| ok |"
        for program in basebench blockbench; do
            grep -q "^| [0-9]* | .* | $program | $board | " "$summary" ||
                playFailed full "fftlog's tables in the summary do not name $board's $program by the board"
        done
    done
    [ "$(grep -o '^| b[0-9]* |' "$summary" | tr -d '| ' | paste -sd' ' -)" = "b1 b2 b3 b10" ] ||
        playFailed full "the summary's rows are not in natural order (b1 b2 b3 b10)"
    awk '/^## The runs collected by this play/ { p = NR } /^## Every run collected/ { e = NR }
        END { exit !(p && e && p < e) }' "$summary" || playFailed full "the summary does not give this play's runs first"
    expectRow full b1 "| armhf |"
    expectRow full b2 "| amd64 |"
    # shellcheck disable=SC2016 # dpkg-query's own fields
    chroot "$work/b1/system" dpkg-query -W -f '${Architecture} ${Status}\n' fftbench 2>&1 |
        grep -qx 'armhf install ok installed' || playFailed full "the armhf package is not installed on b1"
    for program in $packaged; do
        [ -x "$work/b1/system/usr/bin/$program" ] || playFailed full "b1's package did not install $program"
        cmp -s "$(home b2)/fftbench/$program" "$packagesBuilt/unpacked-amd64/usr/bin/$program" ||
            playFailed full "b2's folder did not get the package's $program"
    done
    [ "$(cat "$(marks b1 r1)/basebench.cpu")" = "$lastCpu" ] ||
        playFailed full "b1 did not run on the last processor ($lastCpu) but on $(cat "$(marks b1 r1)/basebench.cpu")"
    [ "$(cat "$(marks b2 r1)/blockbench.cpu")" = "$(cpuOf b2)" ] || playFailed full "b2 did not run on its fftbench_cpu"
    grep -qF "| b1 | armhf | ok |" "$logs/full.log" || playFailed full "the play did not print the summary"
    # The later plays install the packages just built, as ready ones.
    { mkdir -p "$ready" && cp "$packagesBuilt"/*/fftbench_*.deb "$ready/"; } || die "cannot copy the packages"
}

repeatPlay() {
    for board in $boards; do
        cp "$(boardLog "$board")" "$work/$board.before"
    done
    play repeat -e fftbench_run=r1 -e fftbench_packages="$ready"
    expectStatus repeat 0
    for board in $boards; do
        cmp -s "$work/$board.before" "$(boardLog "$board")" || playFailed repeat "$board ran again"
        expectRow repeat "$board" "| ok | unchanged |"
    done
    grep -q "None: this play collected no run" "$summary" || playFailed repeat "the summary gives runs of this play"
    play repeat-again -e fftbench_run=r1 -e fftbench_packages="$ready"
    expectStatus repeat-again 0
    [ "$(grep -cE '^[a-z0-9]+ +: ok=[0-9]+ +changed=0 ' "$logs/repeat-again.log")" -eq "$(echo "$boards" | wc -w)" ] ||
        playFailed repeat-again "a play that does nothing changed something: $(grep -E ': ok=' "$logs/repeat-again.log" | tr -s ' ' | tr '\n' ';')"
}

awayPlay() {
    play away "&" -e fftbench_run=r2 -e fftbench_packages="$ready"
    waitRunning away b3 r2 blockbench
    stopNamespace "$ns-b3"
    waitPlay
    expectStatus away "b3 went away"
    expectRow away b3 "went away during the play"
    for board in b1 b2 b10; do
        expectRuns away "$collect/$board/FFT-tests.txt" 4 "$board was not collected"
        expectRow away "$board" "| ok | extended |"
    done
    grep -q '"b3: went away during the play' "$logs/away.log" || playFailed away "the play's end does not name b3"
    startBoard b3
    play back -e fftbench_run=r2 -e fftbench_packages="$ready"
    expectStatus back "b3 rebooted during a run"
    expectRow back b3 "the board rebooted during blockbench of run r2"
    expectRow back b1 "| ok | unchanged |"
    # Its basebench of r2 not again, its blockbench again: runs 1, 2, 3, 5.
    expectRuns back "$collect/b3/FFT-tests.txt" 4 "b3 did not go on where it stopped"
    grep -q "b3/FFT-tests.txt:[0-9]*: run 4: cut short" "$summary" ||
        playFailed back "the summary does not hold fftlog naming b3's run cut short"
}

# The controller's play stopped during b2's basebench (by SIGINT to its
# process group, as Ctrl-C does, or by its link cut), then the same command.
stoppedThenAgain() { # name run how
    before=$(runs "$collect/b2/FFT-tests.txt")
    play "$1" "&" -l b2 -e fftbench_run="$2" -e fftbench_packages="$ready"
    waitRunning "$1" b2 "$2" basebench
    case $3 in
    sigint)
        # As at a terminal: Ctrl-C, and a kill where ansible-playbook hangs
        # on its way out after it (its own "User interrupted execution"
        # printed, its threads waiting on a lock), as it sometimes does.
        kill -s INT -- "-$playPid"
        tries=0
        while kill -0 "$playPid" 2>/dev/null && [ $tries -lt 200 ]; do
            sleep 0.1
            tries=$((tries + 1))
        done
        kill -s KILL -- "-$playPid" 2>/dev/null
        waitPlay
        expectStatus "$1" "it was interrupted"
        ;;
    link)
        inNetns "$lab" ip link set vb2 down || die "cannot cut b2's link"
        waitPlay
        inNetns "$lab" ip link set vb2 up || die "cannot mend b2's link"
        expectStatus "$1" "b2's link was cut"
        expectRow "$1" b2 "went away during the play"
        ;;
    esac
    # Still going, or done with no play to see it (not "seen").
    grep -Eqs '^(running|done 0) ' "$(marks b2 "$2")/basebench.state" ||
        playFailed "$1" "b2's runs did not go on without the controller"
    play "$1-again" -l b2 -e fftbench_run="$2" -e fftbench_packages="$ready"
    expectStatus "$1-again" 0
    expectRow "$1-again" b2 "basebench, blockbench of run $2 went on after the play that started them was interrupted"
    [ "$(grep -c '^| b[0-9]* |' "$summary")" -eq 1 ] || playFailed "$1-again" "the summary of -l b2 has other rows than b2's"
    expectRuns "$1-again" "$collect/b2/FFT-tests.txt" $((before + 2)) "b2's runs were not collected once each"
}
stoppedPlay() { stoppedThenAgain sigint r3 sigint; }
cutLink() { stoppedThenAgain cut-link r4 link; }

killedRun() {
    before=$(runs "$collect/b3/FFT-tests.txt")
    play killed "&" -l b3 -e fftbench_run=r5 -e fftbench_packages="$ready"
    waitRunning killed b3 r5 basebench
    read -r _ _ runner _ <"$(marks b3 r5)/basebench.state"
    kill -s KILL -- "-$runner" || die "cannot kill b3's run"
    waitPlay
    expectStatus killed "b3's run was killed"
    expectRow killed b3 "basebench of run r5 was interrupted on the board (killed; the board did not reboot)"
    play killed-again -l b3 -e fftbench_run=r5 -e fftbench_packages="$ready"
    expectStatus killed-again "b3's run was killed"
    expectRow killed-again b3 "basebench of run r5 was interrupted on the board (killed; the board did not reboot) and ran again"
    expectRuns killed-again "$collect/b3/FFT-tests.txt" $((before + 2)) "b3's runs were not run again once"
}

diskFull() {
    play disk "&" -l b10 -e fftbench_run=r6 -e fftbench_packages="$ready"
    waitRunning disk b10 r6 basebench
    dd if=/dev/zero of="$work/b10/home/fill" bs=64k 2>/dev/null
    waitPlay
    rm -f "$work/b10/home/fill"
    expectStatus disk "b10's disk was full"
    # basebench's report may still fit in the last page of the log's
    # tmpfs, then blockbench is the one that finds the disk full.
    expectRow disk b10 "disk full: "
    expectRow disk b10 "of run r6 exited with status 1: "
    expectRow disk b10 "No space left on device"
    cp "$(boardLog b10)" "$work/b10.before"
    before=$(runs "$collect/b10/FFT-tests.txt")
    play disk-again -l b10 -e fftbench_run=r6 -e fftbench_packages="$ready"
    expectStatus disk-again "b10's run of r6 failed"
    expectRow disk-again b10 "disk full: "
    cmp -s "$work/b10.before" "$(boardLog b10)" || playFailed disk-again "b10 ran again"
    expectRuns disk-again "$collect/b10/FFT-tests.txt" "$before" "b10's log"
}

twoPlays() {
    play first "&" -l b2 -e fftbench_run=r7 -e fftbench_packages="$ready"
    waitRunning first b2 r7 basebench
    play second -l b3 -e fftbench_run=r7 -e fftbench_packages="$ready"
    expectStatus second "another play held the collect folder"
    grep -q "the controller: .*another play collects into $collect" "$logs/second.log" ||
        playFailed second "the play's end does not say that another play collects there"
    [ ! -e "$(marks b3 r7)" ] || playFailed second "b3 ran although its play was refused"
    waitPlay
    expectStatus first 0
    [ "$(grep -c '^| b[0-9]* |' "$summary")" -eq 1 ] || playFailed first "the summary is not the first play's"
    expectRow first b2 "| ok |"
}

lockHolder=""
stopLockHolder() {
    [ -z "$lockHolder" ] || kill -- "-$lockHolder" 2>/dev/null
    lockHolder=""
}
heldLock() {
    onExit stopLockHolder
    # In a process group of its own, which ends with the lock's holder.
    setsid flock "$(boardLog b2)" sleep 300 &
    lockHolder=$!
    cp "$(boardLog b2)" "$work/b2.before"
    play locked -l b2 -e fftbench_run=r8 -e fftbench_packages="$ready" -e fftbench_lock_timeout=2
    stopLockHolder
    expectStatus locked "b2's log stayed locked"
    expectRow locked b2 "the log FFT-tests.txt stayed locked by another process for more than 2 s (fftbench_lock_timeout); nothing ran"
    cmp -s "$work/b2.before" "$(boardLog b2)" || playFailed locked "b2 ran although its log was locked"
}

hungProgram() {
    program="$(home b3)/fftbench/basebench"
    printf '#!/bin/sh\nexec sleep 600\n' >"$program"
    play hung -l b3 -e fftbench_run=r9 -e fftbench_packages="$ready" -e fftbench_run_timeout=3 \
        --tags run,collect,summary
    expectStatus hung "b3's basebench hung"
    expectRow hung b3 "basebench did not end within 3 s (fftbench_run_timeout) and was stopped"
    grep -q 'exec sleep 600' "$program" || playFailed hung "the play installed the programs although --tags left install out"
    ! ip netns pids "$ns-b3" | xargs -r ps -o args= -p | grep -q '^sleep 600' ||
        playFailed hung "the hung program still runs on b3"
    cp "$packagesBuilt/unpacked-amd64/usr/bin/basebench" "$program"
}

neverIdle() {
    play busy -l b3 -e fftbench_run=r10 -e fftbench_packages="$ready" \
        -e fftbench_idle_load=0.001 -e fftbench_idle_timeout=2 -e fftbench_idle_poll=1
    expectStatus busy "b3 never became idle"
    expectRow busy b3 "never became idle"
    [ ! -e "$(marks b3 r10)/basebench.state" ] || playFailed busy "b3 ran although it never became idle"
}

failingRuns() {
    # The log cannot be opened by b1's user: basebench ends with status 2
    # after its "Press Enter", which standard input from /dev/null answers.
    chmod 0444 "$(boardLog b1)"
    play failing -l b1 -e fftbench_run=r11 -e fftbench_packages="$ready"
    chmod 0644 "$(boardLog b1)"
    expectStatus failing "b1's runs failed"
    expectRow failing b1 "basebench of run r11 exited with status 2: basebench: FFT-tests.txt: cannot open"
    expectRow failing b1 "blockbench of run r11 not run: basebench did not end well"
    grep -q "Press Enter" "$(marks b1 r11)/basebench.out" || playFailed failing "basebench did not take the failure path"
}

badNames() {
    names="$work/names.yml"
    cat >"$names" <<EOF
all:
  vars:
    # No board there: a name that got past its check finds none.
    ansible_host: $net.250
    ansible_user: root
    fftbench_collect: $work/collect-names
    fftbench_build: $packagesBuilt
    fftbench_packages: $ready
  hosts:
    "..": {}
    "../escape": {}
    "a/b": {}
    "pi|pe": {}
    localhost:
      ansible_connection: local
      ansible_python_interpreter: /usr/bin/python3
      fftbench_install: folder
      fftbench_dir: $work/localhost
      ansible_remote_tmp: $work/localhost-tmp
      fftbench_idle_load: 1000
EOF
    playInventory=$names play names -e fftbench_run=r12
    expectStatus names "four boards have bad names"
    summary="$work/collect-names/fleet-summary.md"
    for name in '\.\.' '\.\./escape' 'a/b' 'pi\\|pe'; do
        grep -q "^| $name | ? | bad inventory name: " "$summary" ||
            playFailed names "the summary has no row naming the bad name $name"
    done
    expectRow names localhost "| amd64 | ok | collected |"
    held=$(cd "$work/collect-names" && find . -mindepth 1 -maxdepth 1 | sort | paste -sd' ' -)
    [ "$held" = "./.lock ./.lock.owner ./.play ./fleet-summary.md ./localhost" ] ||
        playFailed names "the collect folder holds more than localhost's log: $held"
    if [ -e "$work/escape" ] || [ -e "$work/a" ]; then
        playFailed names "a bad name was written outside the collect folder"
    fi
    summary="$collect/fleet-summary.md"
}

dryRun() {
    cp "$summary" "$work/summary.before"
    for board in $boards; do
        cp "$(boardLog "$board")" "$work/$board.before"
    done
    play dry --check -e fftbench_run=r13 -e fftbench_packages="$ready"
    expectStatus dry 0
    grep -q "Dry run (--check): nothing was installed, run, collected or written" "$logs/dry.log" ||
        playFailed dry "the play does not say that it was a dry run"
    grep -q "| b2 | amd64 | ok; would copy $(echo "$packaged" | sed 's/ /, /g') into .*, run basebench, blockbench, collect its log |" \
        "$logs/dry.log" || playFailed dry "the dry run does not say what it would do on b2"
    cmp -s "$work/summary.before" "$summary" || playFailed dry "the dry run wrote the summary"
    for board in $boards; do
        cmp -s "$work/$board.before" "$(boardLog "$board")" || playFailed dry "$board ran in a dry run"
        [ ! -e "$(marks "$board" r13)" ] || playFailed dry "the dry run marked $board"
    done
}

groupLimit() {
    today=$(date -u +%Y-%m-%d)
    play group -l x86 -e fftbench_packages="$ready" -e fftbench_build="$work/fresh/build/fleet"
    expectStatus group 0
    grep -qx "# Fleet run $today" "$summary" || playFailed group "the summary's run id is not today's date, $today"
    [ "$(grep -o '^| b[0-9]* |' "$summary" | tr -d '| ' | paste -sd' ' -)" = "b2 b3 b10" ] ||
        playFailed group "the summary's rows are not those of the group x86"
    for board in b2 b3 b10; do
        expectRow group "$board" "| ok | extended |"
        [ -e "$(marks "$board" "$today")/blockbench.state" ] || playFailed group "$board did not run"
    done
    [ -x "$work/fresh/build/fleet/unpacked-amd64/programs/basebench" ] ||
        playFailed group "the ready packages were not unpacked into the new build folder"
}

reflashed() {
    # A new card (its folder empty) and a new host key.
    stopNamespace "$ns-b2"
    rm -rf "$work/b2/home/fftbench" "$work/b2/home/.ansible"
    hostKey b2 "$work/b2/etc"
    startBoard b2
    play reflashed -e fftbench_run=r2 -e fftbench_packages="$ready"
    expectStatus reflashed "b2's host key changed"
    expectRow reflashed b2 "host key changed"
    expectRow reflashed b1 "| ok | unchanged |"
    expectRow reflashed b3 "| ok | unchanged |"
    before=$(runs "$collect/b2/FFT-tests.txt")
    # The README's way: the old key out, the new one in.
    step known-hosts ssh-keygen -f "$knownHosts" -R "$(address b2)"
    knowBoard b2
    play reflashed-known -e fftbench_run=r2 -e fftbench_packages="$ready"
    expectStatus reflashed-known 0
    expectRow reflashed-known b2 "| ok | reset FFT-tests.before-"
    set -- "$collect"/b2/FFT-tests.before-*.txt
    [ -f "$1" ] || playFailed reflashed-known "the old collected log of b2 was not kept beside the new"
    expectRuns reflashed-known "$1" "$before" "the old collected log of b2"
    expectRuns reflashed-known "$collect/b2/FFT-tests.txt" 2 "b2's new log was not collected"
    [ "$(grep -c "^| [0-9]* | .* | b2 | " "$summary")" -eq $((2 + before + 2)) ] ||
        playFailed reflashed-known "fftlog's tables do not hold b2's runs of this play and of both logs"
}

# The runs of a log whose report names the kind of core that ran them
# (fftlog's flag "kind", in its CSV), of PROGRAM where one is named.
kindRuns() { # file [program]
    "$fftlog" --csv "$1" 2>/dev/null | awk -F, 'NR == 1 || $NF ~ /(^|;)kind(;|$)/' | countRuns "${2:-}"
}
# Whether each run of a mark of b3's run id was pinned to the processor
# of its kind: the processors that the program was allowed as it started.
expectPinned() { # play run little big
    for program in basebench blockbench; do
        for kind in "Cortex-A7 $3" "Cortex-A15 $4"; do
            cpuFile="$(marks b3 "$2")/$program@${kind% *}.cpu"
            [ "$(cat "$cpuFile" 2>/dev/null)" = "${kind#* }" ] ||
                playFailed "$1" "b3's $program on ${kind% *} did not run on processor ${kind#* } alone: ${cpuFile#"$work"/} holds '$(cat "$cpuFile" 2>/dev/null)'"
        done
    done
}
eachKind() {
    if [ "$(echo "$cpus" | wc -l)" -lt 2 ]; then
        [ "${FFTBENCH_CI:-}" != 1 ] || die "eachKind needs two processors to make two kinds of, and this run may use only $(allowedCpus)"
        say "eachKind left out: it needs two processors to make two kinds of, and this run may use only $(allowedCpus)"
        return 0
    fi
    # b3's two kinds split the processors this run may use in halves, as
    # the C++ tests' fake board does; b2's all one kind.  The last of each.
    split=$(echo "$cpus" | sed -n "$(($(echo "$cpus" | wc -l) / 2 + 1))p")
    little=$(echo "$cpus" | awk -v big="$split" '$1 < big { c = $1 } END { print c }')
    fakeMachine "$work/b3-kinds" "$split"
    fakeMachine "$work/b2-kinds" "$processorsMade"
    for board in b2 b3; do
        stopNamespace "$ns-$board"
        startBoard "$board" same "$work/$board-kinds"
    done
    before2=$(runs "$collect/b2/FFT-tests.txt")
    before3=$(runs "$collect/b3/FFT-tests.txt")
    kindsBase=$(kindRuns "$collect/b3/FFT-tests.txt" basebench)
    kindsBlock=$(kindRuns "$collect/b3/FFT-tests.txt" blockbench)
    set -- -l b2,b3 -e fftbench_run=r14 -e fftbench_cpu=each-kind -e fftbench_packages="$ready"
    play kinds "&" "$@"
    waitRunning kinds b3 r14 basebench@Cortex-A15
    read -r _ _ runner _ <"$(marks b3 r14)/basebench@Cortex-A15.state"
    kill -s KILL -- "-$runner" || die "cannot kill b3's run"
    waitPlay
    expectStatus kinds "b3's run on its second kind was killed"
    expectRow kinds b3 "basebench on Cortex-A15 of run r14 was interrupted on the board (killed; the board did not reboot)"
    expectRow kinds b2 "| ok; one kind of core: each-kind runs as last, on processor $lastCpu | extended |"
    [ "$(cat "$(marks b2 r14)/basebench.cpu" 2>/dev/null)" = "$lastCpu" ] ||
        playFailed kinds "b2, of one kind, did not run on the last processor ($lastCpu)"
    expectRuns kinds "$collect/b2/FFT-tests.txt" $((before2 + 2)) "b2's runs"
    expectRuns kinds "$collect/b3/FFT-tests.txt" $((before3 + 2)) "b3's runs on its first kind"
    play kinds-again "$@"
    expectStatus kinds-again "b3's run on its second kind was run again"
    expectRow kinds-again b3 "basebench on Cortex-A15 of run r14 was interrupted on the board (killed; the board did not reboot) and ran again"
    expectRow kinds-again b2 "| unchanged |"
    expectRuns kinds-again "$collect/b3/FFT-tests.txt" $((before3 + 4)) "b3's runs on each kind, its first kind's once"
    for program in basebench:$kindsBase blockbench:$kindsBlock; do
        made=$(($(kindRuns "$collect/b3/FFT-tests.txt" "${program%:*}") - ${program#*:}))
        [ "$made" -eq 2 ] ||
            playFailed kinds-again "b3's new runs of ${program%:*} whose reports name their kind of core are $made, not one on each kind"
    done
    expectPinned kinds-again r14 "$little" "$lastCpu"
    cp "$(boardLog b3)" "$work/b3.before"
    play kinds-repeat "$@"
    expectStatus kinds-repeat 0
    expectRow kinds-repeat b3 "| ok; on each kind of core: Cortex-A7 on processor $little, Cortex-A15 on processor $lastCpu | unchanged |"
    cmp -s "$work/b3.before" "$(boardLog b3)" || playFailed kinds-repeat "b3 ran again"
    for board in b2 b3; do
        stopNamespace "$ns-$board"
        startBoard "$board" same
    done
}

# The soaks of a log (fftlog's CSV of the series: each row carries its
# soak's number).
soaks() { "$fftlog" --csv "$1" 2>/dev/null | awk -F, 'NR > 1 { s[$1] } END { print length(s) }'; }
# The test build of soakbench with a planted wrong result (tests/), made
# once in a build folder of its own and kept there.
seamBuild="$root/build/fleet-seam"
seamSoakbench="$seamBuild/tests/soakbench_seam"
seamSoakbench() {
    [ -f "$seamBuild/CMakeCache.txt" ] ||
        step seam-configure cmake --preset release -B "$seamBuild" -DFFTBENCH_TESTS=ON -DFFTBENCH_SOAK=ON
    step seam-build cmake --build "$seamBuild" --target soakbench_seam
}
# The summary's soak row of a board: | b2 | stable | 100.0 | - | collected |
soakRow() {
    awk '/^\| board \| soak \|/ { t = 1 } t && /^$/ { t = 0 } t' "$summary" | grep "^| $1 | "
}
expectSoakRow() { # play board text
    soakRow "$2" | grep -qF -- "$3" || playFailed "$1" "the summary's soak row of $2 does not hold '$3': $(soakRow "$2")"
}
burnIn() {
    play soak-bad -l b2 -e fftbench_run=r15 -e fftbench_soak=true -e fftbench_soak_seconds=0 \
        -e fftbench_soak_cpus=1-x -e fftbench_packages="$ready"
    expectStatus soak-bad "two soak settings are out of range"
    expectRow soak-bad b2 "bad setting fftbench_soak_seconds: 0 is not 1 to 604800 (7 days)"
    expectRow soak-bad b2 'bad setting fftbench_soak_cpus: "1-x" is neither all nor a list of processors as 0-3,6'
    [ ! -e "$(marks b2 r15)" ] || playFailed soak-bad "b2 ran although its soak settings were bad"
    seamSoakbench
    set -- -e fftbench_soak_seconds=2 -e fftbench_soak_idle=0 -e fftbench_soak_cooldown=0 \
        -e fftbench_packages="$ready"
    play soak -l b1,b2,b10 -e fftbench_run=r15 --tags soak "$@"
    expectStatus soak 0
    grep -q '^| board | soak | sustained % | peak °C | soak log |$' "$summary" ||
        playFailed soak "the summary has no table of the soaks"
    grep -q '^## The soaks collected by this play' "$summary" || playFailed soak "the summary has no fftlog table of this play's soaks"
    for board in b1 b2 b10; do
        soakLog="$collect/$board/FFT-soak.txt"
        [ "$(soaks "$soakLog")" -eq 1 ] || playFailed soak "$board's collected soak log holds $(soaks "$soakLog") soaks, not 1"
        cmp -s "$soakLog" "$(home "$board")/fftbench/FFT-soak.txt" || playFailed soak "$board's collected soak log is not the board's"
        expectRow soak "$board" "| ok |"
        expectSoakRow soak "$board" "| $board | stable | "
        expectSoakRow soak "$board" " | collected |"
        [ ! -e "$(marks "$board" r15)/basebench.state" ] || playFailed soak "--tags soak ran $board's benchmarks"
        # The sustained % and the peak °C are the soak's own lines.
        sustained=$(sed -n 's/^ Sustained: \([0-9.]*\) %.*/\1/p' "$soakLog")
        peak=$(sed -n 's/^ Highest temperature: \([0-9.-]*\).*/\1/p' "$soakLog")
        expectSoakRow soak "$board" "| stable | $sustained | $peak |"
    done
    grep -q "^ Soak: .*, processors $(cpuOf b2), " "$collect/b2/FFT-soak.txt" ||
        playFailed soak "b2's soak did not load its fftbench_soak_cpus, $(cpuOf b2)"
    # b2's next soak killed on the board once its first second is logged.
    play soak-killed "&" -l b2 -e fftbench_run=r16 --tags soak "$@" -e fftbench_soak_seconds=60
    waitRunning soak-killed b2 r16 soakbench
    tries=0
    until [ "$(grep -c 'Velk FFT Soak Benchmark' "$(home b2)/fftbench/FFT-soak.txt")" -eq 2 ] &&
        tail -n 1 "$(home b2)/fftbench/FFT-soak.txt" | grep -q '^ *[0-9][0-9]* load '; do
        tries=$((tries + 1))
        [ $tries -lt 300 ] || playFailed soak-killed "b2's second soak never logged its first second"
        sleep 0.1
    done
    read -r _ _ runner _ <"$(marks b2 r16)/soakbench.state"
    kill -s KILL -- "-$runner" || die "cannot kill b2's soak"
    waitPlay
    expectStatus soak-killed "b2's soak was killed"
    expectRow soak-killed b2 "soakbench of run r16 was interrupted on the board (killed; the board did not reboot)"
    expectSoakRow soak-killed b2 "| b2 | cut short | "
    # b3: the seam build, one result of its first second wrong.
    cp "$seamSoakbench" "$(home b3)/fftbench/soakbench_seam"
    printf '#!/bin/sh\nexec ./soakbench_seam --plant %s,0,1 "$@"\n' "$(cpuOf b3)" >"$(home b3)/fftbench/soakbench"
    before=$(runs "$collect/b3/FFT-tests.txt")
    play soak-wrong -l b3 -e fftbench_run=r17 -e fftbench_soak=true --tags run,collect,summary "$@"
    cp "$packagesBuilt/unpacked-amd64/usr/bin/soakbench" "$(home b3)/fftbench/soakbench"
    rm -f "$(home b3)/fftbench/soakbench_seam"
    expectStatus soak-wrong "b3's soak found a wrong result"
    expectRow soak-wrong b3 "soakbench of run r17 exited with status 3: wrong results: 1 of "
    expectRow soak-wrong b3 "the first at 0 s on processor $(cpuOf b3)"
    expectRow soak-wrong b3 " °C, "
    expectSoakRow soak-wrong b3 "| b3 | WRONG: 1 | "
    grep -q "b3: soakbench of run r17 exited with status 3" "$logs/soak-wrong.log" ||
        playFailed soak-wrong "the play's end does not name b3's wrong result"
    expectRuns soak-wrong "$collect/b3/FFT-tests.txt" $((before + 2)) "b3's benchmarks before its soak"
    [ "$(soaks "$collect/b3/FFT-soak.txt")" -eq 1 ] || playFailed soak-wrong "b3's soak log was not collected"
}

lintFleet() {
    step ansible-lint ansible-lint --profile production "$root/fleet/fleet.yml"
    step yamllint yamllint "$root/fleet"
}

measurePlay() { # boards
    playSeconds=$buildingPlaySeconds
    before=$(date +%s)
    play measure -f "$1" -e fftbench_run=measure
    expectStatus measure 0
    say "a full play over $1 boards (b1 armhf under qemu-user, the others x86-64 on processors $(allowedCpus)): $(($(date +%s) - before)) s"
}

# The options: --check answers and exits; --measure N sets measure and
# the boards.
measure=0
options() { # arguments...
    case ${1:-} in
    --check)
        if canRun; then
            binfmtUnmount
            exit 0
        fi
        echo "$whyNot"
        exit 77
        ;;
    --measure)
        case ${2:-} in
        [2-9] | [1-8][0-9]) measure=$2 ;;
        *) die "--measure takes a number of boards, 2 to 89" ;;
        esac
        boards=$(seq -f 'b%g' 1 "$measure" | paste -sd' ' -)
        ;;
    esac
}

# The cases to run (FFTBENCH_FLEET_CASES, else all), and the text of one.
casesToRun() {
    echo "$cases" | awk -v only=" ${FFTBENCH_FLEET_CASES:-} " \
        'NF && (only == "  " || $1 == "fullPlay" || index(only, " " $1 " ")) { print $1 }'
}
caseText() { # case
    echo "$cases" | awk -v c="$1" '$1 == c { $1 = ""; sub(/^ /, ""); print }'
}

main() {
    options "$@"
    canRun || skip "$whyNot"
    started=$(date +%s)
    phase "setting up: the packages, the lab and $(echo "$boards" | wc -w) boards in network namespaces"
    setUp
    if [ "$measure" -gt 0 ]; then
        phase "a full play over $measure boards"
        measurePlay "$measure"
        exit 0
    fi
    for case in $(casesToRun); do
        phase "$(caseText "$case")"
        "$case"
    done
    phase "passed in $(($(date +%s) - started)) s"
}

main "$@"
