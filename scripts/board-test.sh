#!/bin/sh
# The board user's path, tested on this machine.  Builds a minimal armhf
# Debian 12 system with debootstrap, from the mirror that apt on this
# machine uses, and runs it under qemu-user through binfmt_misc.  There:
#
#   1. the armhf package of this tree (a cross build, cpack) installs with
#      dpkg -i on the bare system, and its basebench, corekinds and fftlog
#      run;
#   2. with the package removed, only `apt-get install cmake g++ make` (the
#      board's install line in docs/building.md, here without the packages they
#      recommend) and, as an ordinary user, the
#      Quick start's `scripts/benchmark.sh` on a copy of this tree: the
#      benchmarks build without any test framework, both run, and their
#      check lines are the ones every platform prints.
#
# Needs root (debootstrap, chroot, binfmt_misc), the packages of the board
# suite in scripts/packages.txt (installed with apt-get where missing) and
# the network.  Exit status 0 passed, 77 skipped (binfmt_misc cannot be
# mounted or used here, or not root), 1 failed.  Works in build/board/ and
# removes it at the end, with everything it mounted or registered; phase
# logs stay in build/board-logs/.
#
#   scripts/board-test.sh            the test
#   scripts/board-test.sh --check    only whether it would run here: prints
#                                    the reason and exits 77 where it would
#                                    skip, else exits 0
#
# Variables:
#   FFTBENCH_BOARD_CPUS    the processors (a taskset list, e.g. 0-3) of the
#                          four-core board that builds and runs the
#                          benchmarks; default: the first four of those this
#                          script may use (its affinity), which the list
#                          must lie within
#   FFTBENCH_BOARD_CACHE   where the downloaded base system is kept between
#                          runs (debootstrap --make-tarball), so that the
#                          next run, from any clone, skips the download;
#                          default /var/cache/fftbench.  Delete the tarball
#                          there to download afresh.
#   CMAKE_BUILD_PARALLEL_LEVEL  jobs of the package's cross build (default:
#                          the number of processors)
#   FFTBENCH_INSTALL=0     install nothing (scripts/packages.sh)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
work="$root/build/board"
chroot="$work/chroot"
logs="$root/build/board-logs"
testName=board-test
. "$root/scripts/test-helpers.sh"
suite=bookworm # Debian 12, the system of the board

# The check lines every platform prints (README, "The report").
expectedSP="SP   9.999520e-01  3.346482e-06  4.565234e-11"
expectedDP="DP   1.000000e+00  1.133294e-23  1.428110e-28"

# Whether the test can run here: root, and binfmt_misc mounted and enabled
# or mountable.  Else sets whyNot and returns 1.  Mounts binfmt_misc where
# it can; with "probe", unmounts it again at once.
whyNot=""
canRun() { # [probe]
    if [ "$(id -u)" -ne 0 ]; then
        whyNot="needs root (debootstrap, chroot and binfmt_misc)"
        return 1
    fi
    binfmtUsable || return 1
    if [ "${1:-}" = probe ]; then
        binfmtUnmount || say "could not unmount binfmt_misc after looking at it" >&2
    fi
    return 0
}

# The processors of the board: within this script's own affinity.
boardCpus() {
    allowed=$(allowedCpus)
    [ -n "$allowed" ] || die "cannot read this process's processors (Cpus_allowed_list in /proc/self/status)"
    if [ -n "${FFTBENCH_BOARD_CPUS:-}" ]; then
        for cpu in $(cpuList "$FFTBENCH_BOARD_CPUS"); do
            cpuList "$allowed" | grep -qx "$cpu" ||
                die "FFTBENCH_BOARD_CPUS=$FFTBENCH_BOARD_CPUS names processor $cpu, outside those this run may use ($allowed)"
        done
        echo "$FFTBENCH_BOARD_CPUS"
    else
        cpuList "$allowed" | head -n 4 | paste -sd, -
    fi
}

armName=fftbench-board-arm
packagePid=""
stopPackage() {
    [ -n "$packagePid" ] && kill -0 "$packagePid" 2>/dev/null || return 0
    kill -s TERM -- "-$packagePid"
    wait "$packagePid"
    return 0
}

# The armhf package, cross-built meanwhile in a session of its own (which
# the clean-up stops if it still runs).
startPackage() {
    package="$work/package"
    # shellcheck disable=SC2016 # the inner shell's words
    setsid sh -c '
        cmake -S "$1" -B "$2" --toolchain "$1/cmake/armhf-toolchain.cmake" \
            -DCMAKE_BUILD_TYPE=Release -DFFTBENCH_TESTS=OFF -DFFTBENCH_FFTLOG=ON &&
            cmake --build "$2" -j "$3" && cpack --config "$2/CPackConfig.cmake" -B "$2"' \
        sh "$root" "$package" "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" </dev/null >"$logs/package.log" 2>&1 &
    packagePid=$!
}
waitPackage() {
    wait "$packagePid" || {
        tail -n 40 "$logs/package.log" | sed 's/^/    /' >&2
        die "the armhf package did not build (whole log: build/board-logs/package.log)"
    }
    packagePid=""
    set -- "$package"/fftbench_*_armhf.deb
    [ -f "$1" ] || die "cpack made no armhf package in $package"
    deb=$1
}

# The base system: its packages downloaded once and kept in the cache.
baseSystem() {
    tarball="${FFTBENCH_BOARD_CACHE:-/var/cache/fftbench}/debootstrap-$suite-armhf-minbase.tgz"
    [ ! -f "$tarball" ] || say "the base system's packages from $tarball (delete it to download afresh)"
    # shellcheck disable=SC2086 # mirrorKeyring is one word or none
    cachedTarball "$tarball" debootstrap-download debootstrap --arch=armhf --variant=minbase $mirrorKeyring \
        --make-tarball="$tarball.$$" "$suite" "$work/download" "$mirror"
    rm -rf "$work/download"
    # shellcheck disable=SC2086
    step debootstrap debootstrap --arch=armhf --variant=minbase $mirrorKeyring \
        --unpack-tarball="$tarball" "$suite" "$chroot" "$mirror"
}

inside() {
    chroot "$chroot" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 "$@"
}

# 1. The package on the bare system; its fftlog kept for the counts below.
packageCase() {
    cp "$deb" "$chroot/tmp/"
    step dpkg-install inside dpkg -i "/tmp/$(basename "$deb")"
    mkdir "$chroot/tmp/run"
    step package-basebench inside sh -c 'cd /tmp/run && basebench'
    step package-corekinds inside corekinds
    step package-fftlog inside sh -c 'cd /tmp/run && fftlog'
    grep -q ' basebench .* ok$' "$logs/package-fftlog.log" ||
        die "fftlog of the package did not report the packaged basebench's run as ok"
    cp "$chroot/usr/bin/fftlog" "$chroot/tmp/fftlog"
    step dpkg-remove inside dpkg --purge fftbench
}

# 2. From source, with the board's install line and the Quick start.
sourceCase() {
    phase "2. apt-get update and apt-get install cmake g++ make in the new system"
    step apt-update inside apt-get update
    # Without the packages that these recommend: the fewer there are, the
    # stronger the proof that the benchmarks need nothing else.
    step apt-install inside apt-get install -y --no-install-recommends cmake g++ make
    for gone in /usr/include/gtest /usr/src/googletest /usr/include/CLI; do
        [ ! -e "$chroot$gone" ] || die "$gone is in the new system: the build would not be one without tests"
    done
    step useradd inside useradd --create-home --shell /bin/sh board
    user=$(inside id -u board)
    tree="$chroot/home/board/fftbench"
    mkdir "$tree"
    if git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
        (cd "$root" && git ls-files -z --cached --others --exclude-standard | xargs -0 tar -cf - --no-recursion) |
            tar -xf - -C "$tree"
    else
        tar -cf - -C "$root" --exclude=./build --exclude='./build-*' . | tar -xf - -C "$tree"
    fi || die "cannot copy the source tree into the new system"
    mkdir "$chroot/home/board/run"
    chown -R "$user:$user" "$chroot/home/board"
    # On the processors of a four-core board (FFTBENCH_BOARD_CPUS, within this
    # run's own): the build takes as many jobs as it finds processors.
    phase "2. scripts/benchmark.sh as an ordinary user on processors $cpus: the build and both runs"
    step benchmark taskset -c "$cpus" chroot --userspec="$user:$user" "$chroot" /usr/bin/env -i \
        PATH=/usr/bin:/bin HOME=/home/board LANG=C.UTF-8 sh -c 'cd ~/run && ~/fftbench/scripts/benchmark.sh'
}

# What the Quick start left: a build without tests or fftlog, one run of
# each program (counted by the package's fftlog) with every platform's
# check lines.
checkSource() {
    out="$logs/benchmark.log"
    grep -q "Tests left out: GoogleTest not found (install libgtest-dev)" "$out" ||
        die "configuration did not say that the tests are left out"
    grep -q "fftlog left out: .*(install libcli11-dev" "$out" ||
        die "configuration did not say that fftlog is left out"
    for program in basebench blockbench; do
        [ -x "$tree/build/release/programs/$program" ] || die "no build/release/programs/$program"
        runs=$(inside /tmp/fftlog --csv /home/board/run/FFT-tests.txt 2>/dev/null | countRuns "$program")
        [ "$runs" -eq 1 ] || die "the log holds $runs complete runs of $program, not 1"
    done
    for expected in "$expectedSP" "$expectedDP"; do
        [ "$(sed 's/^ *//' "$out" | grep -cxF "$expected")" -eq 2 ] ||
            die "the two runs do not both print the check line '$expected'; they print: $(grep -E '^ +(SP|DP) ' "$out" | tr -s ' ' | tr '\n' ';')"
    done
}

main() {
    if [ "${1:-}" = "--check" ]; then
        canRun probe && exit 0
        echo "$whyNot"
        exit 77
    fi
    [ "$(id -u)" -eq 0 ] || skip "needs root (debootstrap, chroot and binfmt_misc)"
    . "$root/scripts/packages.sh"
    ensurePackages board-test board || die "the board suite's packages are not all installed"
    qemu=$(command -v qemu-arm-static)
    cpus=$(boardCpus)
    # The native build on the board (docs/building.md) must still show what
    # this test runs.
    for line in "apt-get install cmake g++ make" "scripts/benchmark.sh"; do
        grep -qxF "$line" "$root/docs/building.md" || die "docs/building.md no longer has the line '$line'"
    done
    debianMirror "$suite" || die "$mirrorProblem"
    started=$(date +%s)
    onExit removeWork
    onExit unregister
    onExit stopPackage
    mkdir -p "$logs" || die "cannot create $logs"
    removeWork || die "a folder of an earlier run, $work, is still in use"
    mkdir -p "$work"
    # binfmt_misc: armhf programs start under qemu-arm-static, which the
    # kernel opens now (flag F), so that it needs no copy inside the new
    # system, with the credentials of the program started (flag C).  The
    # newest entry for a format is the one the kernel uses, so the fleet
    # test's armhf board, whose sudo needs C, must not lose it to this entry
    # when both tests run at once.
    canRun || skip "$whyNot"
    armRegister "$armName" FC || skip "cannot register qemu-arm-static with binfmt_misc here: $armError"
    registered=1
    say "binfmt_misc: armhf programs run under $qemu"
    say "mirror from apt's sources: $mirror ($suite)${mirrorKeyring:+, ${mirrorKeyring#--}}"
    phase "the armhf package's cross build, and a minimal armhf Debian 12 system from debootstrap"
    startPackage
    baseSystem
    mount -t proc proc "$chroot/proc" || die "cannot mount /proc in the new system"
    [ "$(inside uname -m)" = armv7l ] || die "the new system does not run as armv7l"
    phase "the armhf package's cross build (the system is ready)"
    waitPackage
    phase "1. the package $(basename "$deb") on the bare system: dpkg -i, basebench, corekinds and fftlog, removed"
    packageCase
    sourceCase
    checkSource
    phase "passed in $(($(date +%s) - started)) s"
}

main "$@"
