#!/bin/sh
# The fleet playbook (fleet/fleet.yml), tested on this machine against
# three boards that the test makes.  Each board is a network namespace of
# its own with its own sshd, host key, hostname (a UTS namespace) and home
# folder, on an address inside a bridge in a namespace the test made (the
# lab, where ansible-playbook runs); no other address is ever reached.
#
#   b1  a bare armhf Debian 12 system (debootstrap, as the board test makes
#       it) under qemu-user through binfmt_misc, chrooted, with its own
#       armhf sshd; it installs the real armhf package with apt, as an
#       ordinary user through sudo, inside that system only;
#   b2, b3  x86-64 boards of this machine's programs (fftbench_install:
#       folder), each with its own home folder mounted over /root.
#
# The cases, in order, each a play or two on the state the one before left:
#   1. a full play: packages built from the presets, every board run and
#      collected, the summary with one row per board by name;
#   2. the same run id again: nothing runs, nothing changes;
#   3. a board (b3) goes away during its blockbench: named, the others
#      collected; back again, the same run id resumes where it stopped (its
#      blockbench only) and names it as rebooted, its log's run cut short;
#   4. a board that never becomes idle is named and runs nothing; one
#      whose runs fail (status 2: its log cannot be opened, and the
#      "Press Enter" ends at once) is named with the status;
#   5. a reflashed board (b2: new card, new host key): named by its changed
#      host key, the others collected; with its new key added as the README
#      shows, it runs afresh and the old collected log stays beside the new.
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
#   CMAKE_BUILD_PARALLEL_LEVEL  jobs of the packages' builds
#   FFTBENCH_INSTALL=0     install nothing (scripts/packages.sh)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
work="$root/build/fleet-test"
logs="$root/build/fleet-test-logs"
testName=fleet-test
. "$root/scripts/armhf-system.sh"
entry=fftbench-fleet-arm-$$
suite=bookworm
# The armhf board's system: minbase with what Ansible, apt and the board's
# login need.
include=python3,python3-apt,openssh-server,sudo
# The namespaces: the lab (controller) and the boards, named by this run.
ns=fftbench-fleet-$$
net=10.231.0
boards="b1 b2 b3"
measure=0
if [ "${1:-}" = --measure ]; then
    case ${2:-} in
    [2-9] | [1-8][0-9]) measure=$2 ;;
    *)
        echo "fleet-test: --measure takes a number of boards, 2 to 89" >&2
        exit 2
        ;;
    esac
    boards=$(seq -f 'b%g' 1 "$measure" | paste -sd' ' -)
fi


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
    error=$(unshare --net --uts --mount --propagation private true 2>&1) || {
        whyNot="network, UTS and mount namespaces cannot be made here: $(printf '%s\n' "${error:-unshare failed}" | head -n 1)"
        return 1
    }
    binfmtUsable || return 1
    return 0
}
registered=0
nsMade=""

if [ "${1:-}" = "--check" ]; then
    canRun && {
        binfmtUnmount
        exit 0
    }
    echo "$whyNot"
    exit 77
fi
canRun || skip "$whyNot"

# Every namespace this run made, with all that runs in it; whatever is
# mounted below the work folder; this run's binfmt_misc entry.
stopNamespace() { # name
    pids=$(ip netns pids "$1" 2>/dev/null)
    [ -z "$pids" ] || kill -s KILL $pids 2>/dev/null
    tries=0
    while [ -n "$(ip netns pids "$1" 2>/dev/null)" ] && [ $tries -lt 50 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
}
playPid=""
cleanUp() {
    status=$?
    trap - EXIT INT TERM
    if [ -n "$playPid" ] && kill -0 "$playPid" 2>/dev/null; then
        kill -s TERM "$playPid" 2>/dev/null
        wait "$playPid" 2>/dev/null
    fi
    for name in $nsMade; do
        stopNamespace "$name"
        ip netns delete "$name" || status=1
    done
    if [ -e "$work" ]; then
        if unmountBelow "$work"; then
            rm -rf --one-file-system "$work" || status=1
        else
            say "could not unmount everything below $work; left it there" >&2
            status=1
        fi
    fi
    [ $registered -eq 0 ] || armUnregister fftbench-fleet-arm || status=1
    binfmtUnmount || status=1
    exit $status
}
trap cleanUp EXIT
trap 'exit 130' INT TERM

. "$root/scripts/packages.sh"
ensurePackages fleet-test fleet || die "the fleet suite's packages are not all installed"

mkdir -p "$logs" || die "cannot create $logs"
rm -f "$logs"/*.log
[ ! -e "$work" ] || unmountBelow "$work" && rm -rf --one-file-system "$work" ||
    die "a folder of an earlier run, $work, is still in use"
mkdir -p "$work"
started=$(date +%s)

# binfmt_misc: armhf programs start under qemu-arm-static, opened now (F),
# with the credentials of the program (C), so that sudo works on the board.
armRegister fftbench-fleet-arm FC || skip "cannot register qemu-arm-static with binfmt_misc here: $armError"
registered=1

# Runs a step with its output in build/fleet-test-logs/NAME.log; on failure
# prints the end of that log and fails.
step() { # name command...
    name=$1
    shift
    "$@" >"$logs/$name.log" 2>&1 || {
        tail -n 40 "$logs/$name.log" | sed 's/^/    /' >&2
        die "$name failed (whole log: build/fleet-test-logs/$name.log)"
    }
}


# The armhf system, kept finished in the cache: made once from the mirror,
# then unpacked in seconds.  Written under names of this run's own, then
# renamed, so that two runs at once never read a half-written file.
cache=${FFTBENCH_BOARD_CACHE:-/var/cache/fftbench}
packages="$cache/debootstrap-$suite-armhf-fleet.tgz"
system="$cache/fleet-$suite-armhf-system.tgz"
armhfSystem() { # folder
    if [ ! -f "$system" ]; then
        debianMirror "$suite" || die "$mirrorProblem"
        mkdir -p "$cache" || die "cannot create the cache folder $cache"
        if [ ! -f "$packages" ]; then
            # shellcheck disable=SC2086 # mirrorKeyring is one word or none
            step debootstrap-download debootstrap --arch=armhf --variant=minbase $mirrorKeyring \
                --include="$include" --make-tarball="$packages.$$" "$suite" "$work/download" "$mirror"
            mv "$packages.$$" "$packages" || die "cannot keep the packages in $packages"
            rm -rf "$work/download"
        fi
        # shellcheck disable=SC2086
        step debootstrap debootstrap --arch=armhf --variant=minbase $mirrorKeyring \
            --include="$include" --unpack-tarball="$packages" "$suite" "$work/system" "$mirror"
        rm -f "$work/system/etc/ssh/ssh_host_"*
        tar -czf "$system.$$" -C "$work/system" . && mv "$system.$$" "$system" ||
            die "cannot keep the armhf system in $system"
        rm -rf --one-file-system "$work/system"
        say "made the armhf system and kept it in $system (delete it to make it afresh)"
    fi
    mkdir -p "$1" && tar -xzf "$system" -C "$1" || die "cannot unpack $system"
}

# The lab: the controller's namespace with the bridge the boards join.
lab=$ns-lab
ip netns add "$lab" || die "cannot make the network namespace $lab"
nsMade="$lab"
ip -n "$lab" link set lo up &&
    ip -n "$lab" link add br0 type bridge &&
    ip -n "$lab" addr add "$net.1/24" dev br0 &&
    ip -n "$lab" link set br0 up || die "cannot make the lab's bridge"

ssh-keygen -q -t ed25519 -N '' -C fleet-test -f "$work/id" || die "cannot make the controller's key"
knownHosts="$work/known_hosts"
: >"$knownHosts"

address() { echo "$net.1${1#b}"; }

# A board's namespace, joined to the lab's bridge.
makeNetwork() { # board
    name=$ns-$1
    ip netns add "$name" || die "cannot make the network namespace $name"
    nsMade="$nsMade $name"
    ip -n "$lab" link add "v$1" type veth peer name eth0 netns "$name" &&
        ip -n "$lab" link set "v$1" master br0 up &&
        ip -n "$name" link set lo up &&
        ip -n "$name" addr add "$(address "$1")/24" dev eth0 &&
        ip -n "$name" link set eth0 up || die "cannot join $1 to the lab"
}

# A new host key for the board (also after a reflash).
hostKey() { # board folder-of-keys
    rm -f "$2/ssh_host_ed25519_key" "$2/ssh_host_ed25519_key.pub"
    ssh-keygen -q -t ed25519 -N '' -C "$1" -f "$2/ssh_host_ed25519_key" || die "cannot make $1's host key"
}

# b1: the armhf system, its user `board` with sudo, its own sshd.
armhfBoard() {
    dir="$work/b1/system"
    armhfSystem "$dir"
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

# b2, b3: this machine's programs, a home folder of their own over /root.
hostBoard() { # board
    dir="$work/$1"
    mkdir -p "$dir/home/.ssh" "$dir/etc"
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

# Starts the board's sshd in its namespaces; waits (bounded) until it
# answers.
startBoard() { # board
    name=$ns-$1
    dir="$work/$1"
    if [ "$1" = b1 ]; then
        ip netns exec "$name" unshare --uts --mount --propagation private sh -c '
            hostname "$1" && mount -t proc proc "$2/proc" && exec chroot "$2" /usr/sbin/sshd -D -e' \
            sh "$1" "$dir/system" >>"$logs/sshd-$1.log" 2>&1 &
    else
        ip netns exec "$name" unshare --uts --mount --propagation private sh -c '
            hostname "$1" && mount --bind "$2/home" /root && mount -t tmpfs tmpfs /run &&
                mkdir /run/sshd && exec /usr/sbin/sshd -D -e -f "$2/etc/sshd_config"' \
            sh "$1" "$dir" >>"$logs/sshd-$1.log" 2>&1 &
    fi
    tries=0
    until ip netns exec "$lab" ssh-keyscan -T 2 -t ed25519 "$(address "$1")" >/dev/null 2>&1; do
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
say "$(echo $boards | wc -w) boards up: b1 (armhf, $(address b1)), b2 ($(address b2)) ... ($(($(date +%s) - started)) s)"

# The processors: b1 takes the default (the last one), b2, b3 ... those
# before it among the ones this run may use, in turn.
allowed=$(awk '/^Cpus_allowed_list:/ { print $2 }' /proc/self/status)
cpus=$(cpuList "$allowed")
lastCpu=$(echo "$cpus" | tail -n 1)
cpuOf() { # board
    echo "$cpus" | awk -v i="${1#b}" '{ c[NR - 1] = $1 } END { print c[((NR - i) % NR + NR) % NR] }'
}
cpuB2=$(cpuOf b2)

collect="$work/collect"
inventory="$work/inventory.yml"
cat >"$inventory" <<EOF
all:
  vars:
    ansible_ssh_private_key_file: $work/id
    ansible_ssh_common_args: -o UserKnownHostsFile=$knownHosts -o IdentitiesOnly=yes -o ConnectTimeout=5
    ansible_python_interpreter: /usr/bin/python3
    fftbench_collect: $collect
    fftbench_build: $root/build/fleet-packages
    # The boards share this machine's load average: any load counts as idle.
    fftbench_idle_load: 1000
  hosts:
EOF
for board in $boards; do
    if [ "$board" = b1 ]; then
        printf '    b1:\n      ansible_host: %s\n      ansible_user: board\n' "$(address b1)"
    else
        printf '    %s:\n      ansible_host: %s\n      ansible_user: root\n      fftbench_install: folder\n      fftbench_cpu: %s\n' \
            "$board" "$(address "$board")" "$(cpuOf "$board")"
    fi
done >>"$inventory"
mkdir -p "$work/ansible"
: >"$work/ansible.cfg"

# One play in the lab, its output in build/fleet-test-logs/NAME.log; sets
# playStatus.  With "&", in the background (playPid).  A play that runs
# longer than playSeconds is stopped (status 124).  The plays that build the
# packages of both architectures from their presets get longer: on two
# processors shared with the other suites those builds alone took more than
# the 15 minutes that every later play, with the packages ready, is given.
playSeconds=900
buildingPlaySeconds=2700
play() { # name [&] ansible-playbook-arguments...
    name=$1
    shift
    background=0
    if [ "${1:-}" = "&" ]; then
        background=1
        shift
    fi
    set -- env ANSIBLE_CONFIG="$work/ansible.cfg" ANSIBLE_HOME="$work/ansible" \
        ANSIBLE_LOCAL_TEMP="$work/ansible/tmp" ANSIBLE_SSH_CONTROL_PATH_DIR="$work/ansible/cp" \
        ANSIBLE_PIPELINING=1 ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 \
        timeout "$playSeconds" ip netns exec "$lab" ansible-playbook -i "$inventory" "$root/fleet/fleet.yml" "$@"
    if [ $background -eq 1 ]; then
        "$@" >"$logs/$name.log" 2>&1 &
        playPid=$!
        return 0
    fi
    playStatus=0
    "$@" >"$logs/$name.log" 2>&1 || playStatus=$?
}
# Fails with the end of the play's log.
playFailed() { # name why
    tail -n 40 "$logs/$1.log" | sed 's/^/    /' >&2
    die "$1: $2 (whole log: build/fleet-test-logs/$1.log)"
}
runs() { grep -c '^               End at ' "$1" 2>/dev/null || echo 0; }
summary="$collect/fleet-summary.md"
# The summary's row of a board: | b1 | armhf | result | log |
row() { grep "^| $1 | " "$summary"; }
expectRow() { # play board text
    row "$2" | grep -qF -- "$3" || playFailed "$1" "the summary's row of $2 does not hold '$3': $(row "$2")"
}
boardLog() {
    case $1 in
    b1) echo "$work/b1/system/home/board/fftbench/FFT-tests.txt" ;;
    *) echo "$work/$1/home/fftbench/FFT-tests.txt" ;;
    esac
}
marks() {
    case $1 in
    b1) echo "$work/b1/system/home/board/fftbench/.fleet/$2" ;;
    *) echo "$work/$1/home/fftbench/.fleet/$2" ;;
    esac
}
phaseStart=$(date +%s)
phase() {
    now=$(date +%s)
    say "$1 ($((now - phaseStart)) s)"
    phaseStart=$now
}

if [ "$measure" -gt 0 ]; then
    before=$(date +%s)
    playSeconds=$buildingPlaySeconds
    play measure -f "$measure" -e fftbench_run=measure
    [ $playStatus -eq 0 ] || playFailed measure "exited with $playStatus"
    say "a full play over $measure boards (b1 armhf under qemu-user, the others x86-64 on processors $allowed): $(($(date +%s) - before)) s"
    exit 0
fi

# 1. A full play.
playSeconds=$buildingPlaySeconds
play full -e fftbench_run=r1
playSeconds=900
[ $playStatus -eq 0 ] || playFailed full "exited with $playStatus"
for board in $boards; do
    [ "$(runs "$collect/$board/FFT-tests.txt")" -eq 2 ] ||
        playFailed full "$board's collected log does not hold two finished runs"
    cmp -s "$collect/$board/FFT-tests.txt" "$(boardLog "$board")" ||
        playFailed full "$board's collected log is not the board's"
    expectRow full "$board" "| ok |"
    grep -q "^| [0-9]* | .* | basebench | $board | " "$summary" &&
        grep -q "^| [0-9]* | .* | blockbench | $board | " "$summary" ||
        playFailed full "fftlog's table in the summary does not name $board's runs by the board"
done
expectRow full b1 "| armhf |"
expectRow full b2 "| amd64 |"
chroot "$work/b1/system" dpkg-query -W -f '${Architecture} ${Status}\n' fftbench 2>&1 |
    grep -qx 'armhf install ok installed' || playFailed full "the armhf package is not installed on b1"
[ "$(cat "$(marks b1 r1)/basebench.cpu")" = "$lastCpu" ] ||
    playFailed full "b1 did not run on the last processor ($lastCpu) but on $(cat "$(marks b1 r1)/basebench.cpu")"
[ "$(cat "$(marks b2 r1)/blockbench.cpu")" = "$cpuB2" ] ||
    playFailed full "b2 did not run on its fftbench_cpu $cpuB2"
grep -qF "| b1 | armhf | ok |" "$logs/full.log" || playFailed full "the play did not print the summary"
[ -f "$root/build/fleet-packages/unpacked-amd64/usr/bin/fftlog" ] ||
    playFailed full "no controller's fftlog in build/fleet-packages"
phase "1. full play: three boards run and collected, armhf package installed on b1"

# The later plays install the packages just built, as a folder of ready
# packages.
ready="$work/ready"
mkdir -p "$ready" && cp "$root"/build/fleet-packages/*/fftbench_*.deb "$ready/" || die "cannot copy the packages"

# 2. The same run id again.
for board in $boards; do
    cp "$(boardLog "$board")" "$work/$board.before"
done
play repeat -e fftbench_run=r1 -e fftbench_packages="$ready"
[ $playStatus -eq 0 ] || playFailed repeat "exited with $playStatus"
for board in $boards; do
    cmp -s "$work/$board.before" "$(boardLog "$board")" || playFailed repeat "$board ran again"
    expectRow repeat "$board" "| ok | unchanged |"
done
phase "2. same run id: nothing ran, nothing changed"

# 3. b3 goes away during its blockbench (once its log holds the run's
# header), its basebench of the run done, then comes back.
headers() { grep -c 'Benchmark Version 3c.0 ' "$(boardLog b3)"; }
before=$(headers)
play away "&" -e fftbench_run=r2 -e fftbench_packages="$ready"
tries=0
until [ "$(headers)" -gt "$before" ] && [ -e "$(marks b3 r2)/blockbench.started" ]; do
    tries=$((tries + 1))
    [ $tries -lt 1200 ] || playFailed away "b3 never started its blockbench"
    sleep 0.1
done
stopNamespace "$ns-b3"
wait "$playPid"
playStatus=$?
playPid=""
[ $playStatus -ne 0 ] || playFailed away "exited with 0 although b3 went away"
expectRow away b3 "went away during the play"
for board in b1 b2; do
    [ "$(runs "$collect/$board/FFT-tests.txt")" -eq 4 ] || playFailed away "$board was not collected"
    expectRow away "$board" "| ok | extended |"
done
grep -q "b3: went away" "$logs/away.log" || playFailed away "the play's end does not name b3"
startBoard b3
play back -e fftbench_run=r2 -e fftbench_packages="$ready"
[ $playStatus -ne 0 ] || playFailed back "exited with 0 although b3 rebooted during a run"
expectRow back b3 "rebooted during blockbench of run r2"
expectRow back b1 "| ok | unchanged |"
# Its basebench of r2 not again, its blockbench again: runs 1, 2, 3, 5.
[ "$(runs "$collect/b3/FFT-tests.txt")" -eq 4 ] ||
    playFailed back "b3 did not resume where it stopped: its log holds $(runs "$collect/b3/FFT-tests.txt") finished runs, not 4"
grep -q "b3/FFT-tests.txt:[0-9]*: run 4: cut short" "$summary" ||
    playFailed back "the summary does not hold fftlog naming b3's run cut short"
phase "3. board gone during a run: named, the others collected; back, resumed where it stopped and named as rebooted"

# 4. A board that never becomes idle.
play busy -l b3,localhost -e fftbench_run=r3 -e fftbench_packages="$ready" \
    -e fftbench_idle_load=0 -e fftbench_idle_timeout=2 -e fftbench_idle_poll=1
[ $playStatus -ne 0 ] || playFailed busy "exited with 0 although b3 never became idle"
expectRow busy b3 "never became idle"
[ ! -e "$(marks b3 r3)" ] || playFailed busy "b3 ran although it never became idle"
# b1's log cannot be opened by its user: both programs end with status 2
# after their "Press Enter", which standard input from /dev/null answers.
chmod 0444 "$(boardLog b1)"
play failing -l b1,localhost -e fftbench_run=r4 -e fftbench_packages="$ready"
chmod 0644 "$(boardLog b1)"
[ $playStatus -ne 0 ] || playFailed failing "exited with 0 although b1's runs failed"
expectRow failing b1 "basebench exited with status 2; blockbench exited with status 2"
grep -q "Press Enter" "$(marks b1 r4)/basebench.out" || playFailed failing "basebench did not take the failure path"
phase "4. board never idle, board whose runs fail: named, nothing run or the failure recorded"

# 5. b2 reflashed: a new card (its home folder empty) and a new host key.
stopNamespace "$ns-b2"
rm -rf "$work/b2/home/fftbench" "$work/b2/home/.ansible"
hostKey b2 "$work/b2/etc"
startBoard b2
play reflashed -e fftbench_run=r2 -e fftbench_packages="$ready"
[ $playStatus -ne 0 ] || playFailed reflashed "exited with 0 although b2's host key changed"
expectRow reflashed b2 "host key changed"
expectRow reflashed b1 "| ok | unchanged |"
expectRow reflashed b3 "| ok | unchanged |"
[ "$(runs "$collect/b2/FFT-tests.txt")" -eq 4 ] || playFailed reflashed "b2's collected log changed"
# The README's way: the old key out, the new one in.
step known-hosts ssh-keygen -f "$knownHosts" -R "$(address b2)"
knowBoard b2
play reflashed-known -e fftbench_run=r2 -e fftbench_packages="$ready"
[ $playStatus -eq 0 ] || playFailed reflashed-known "exited with $playStatus"
expectRow reflashed-known b2 "| ok | reset FFT-tests.before-"
set -- "$collect"/b2/FFT-tests.before-*.txt
[ -f "$1" ] && [ "$(runs "$1")" -eq 4 ] || playFailed reflashed-known "the old collected log of b2 was not kept beside the new"
[ "$(runs "$collect/b2/FFT-tests.txt")" -eq 2 ] || playFailed reflashed-known "b2's new log was not collected"
[ "$(grep -c "^| [0-9]* | .* | b2 | " "$summary")" -eq 6 ] ||
    playFailed reflashed-known "fftlog's table does not hold b2's six runs of both logs"
phase "5. reflashed board: named by its host key; known again, run afresh, old log kept beside the new"

step lint ansible-lint "$root/fleet/fleet.yml"
phase "ansible-lint passes on fleet/fleet.yml"
say "passed in $(($(date +%s) - started)) s"
