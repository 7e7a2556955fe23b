# shellcheck shell=sh
# Sourced by the scripts that build: what a suite needs installed, from the
# table scripts/packages.txt, and installing what is missing with apt-get.
#
#   packagesAll                       every package of the table, one line
#   packagesOf SUITE...               the packages of the suites, one line
#   packagesMissing SUITE...          those of them not installed, one line
#   ensurePackages NAME SUITE...      installs what is missing (apt-get
#                                     update, then apt-get install, as root
#                                     or through sudo) or names all of it in
#                                     one line on stderr, with what failed
#                                     and the apt-get line that installs it,
#                                     and returns 1; NAME starts each line
#                                     it writes
#
# FFTBENCH_INSTALL=0 turns installing off: what is missing is named and
# ensurePackages returns 1.
# shellcheck disable=SC2154 # root: set by the sourcing script
packagesTable="$root/scripts/packages.txt"

# package, kind and what of every row that one of the suites needs (every
# row where none is named)
packageRows() {
    awk -v wanted="$*" '
        BEGIN { n = split(wanted, w, " "); for (i = 1; i <= n; i++) want[w[i]] = 1 }
        /^[ \t]*(#|$)/ { next }
        {
            for (i = 4; i <= NF; i++)
                if (n == 0 || $i in want) {
                    print $1, $2, $3
                    next
                }
        }' "$packagesTable"
}

packagesOf() {
    packageRows "$@" | awk '{ printf "%s%s", (NR > 1 ? " " : ""), $1 } END { print "" }'
}

packagesAll() {
    packageRows | awk '{ printf "%s%s", (NR > 1 ? " " : ""), $1 } END { print "" }'
}

packageInstalled() { # kind what
    case $1 in
    command) command -v "$2" >/dev/null 2>&1 ;;
    file)
        for pkMatch in $2; do
            [ -e "$pkMatch" ] && return 0
        done
        return 1
        ;;
    *)
        echo "packages.txt: unknown kind '$1' (command or file)" >&2
        return 2
        ;;
    esac
}

packagesMissing() {
    [ $# -gt 0 ] || return 0
    pkMissing=""
    pkRows=$(packageRows "$@") || return 1
    while read -r pkName pkKind pkWhat; do
        [ -n "$pkName" ] || continue
        packageInstalled "$pkKind" "$pkWhat" || pkMissing="$pkMissing $pkName"
    done <<ROWS
$pkRows
ROWS
    echo "${pkMissing# }"
}

ensurePackages() { # name suite...
    pkCaller=$1
    shift
    pkMissing=$(packagesMissing "$@") || return 1
    [ -n "$pkMissing" ] || return 0
    pkWhy="" pkAs=""
    if [ "$(id -u)" -eq 0 ]; then
        pkLine="apt-get install $pkMissing"
    elif command -v sudo >/dev/null 2>&1; then
        pkAs=sudo pkLine="sudo apt-get install $pkMissing"
    else
        pkLine="as root: apt-get install $pkMissing"
        pkWhy="not root and no sudo to install them"
    fi
    if [ "${FFTBENCH_INSTALL:-1}" = 0 ]; then
        pkWhy="FFTBENCH_INSTALL=0"
    elif ! command -v apt-get >/dev/null 2>&1; then
        pkWhy="no apt-get here to install them"
    fi
    if [ -n "$pkWhy" ]; then
        echo "$pkCaller: not installed: $pkMissing ($pkWhy); to install them: $pkLine" >&2
        return 1
    fi
    # sudo asked first with a command that changes nothing, so that a refused
    # sudo (no password, a wrong one, a user not allowed) is named as such.
    if [ -n "$pkAs" ] && ! sudo env DEBIAN_FRONTEND=noninteractive apt-get --version >/dev/null; then
        echo "$pkCaller: sudo failed, so nothing was installed; not installed: $pkMissing; to install them, as root: apt-get install $pkMissing" >&2
        return 1
    fi
    echo "$pkCaller: installing with ${pkAs:+sudo }apt-get: $pkMissing"
    # shellcheck disable=SC2086 # the packages are words
    if ! $pkAs env DEBIAN_FRONTEND=noninteractive apt-get update -q ||
        ! $pkAs env DEBIAN_FRONTEND=noninteractive apt-get install -q -y --no-install-recommends $pkMissing; then
        echo "$pkCaller: apt-get failed (its messages are above); not installed: $pkMissing" >&2
        return 1
    fi
    pkLeft=$(packagesMissing "$@") || return 1
    if [ -n "$pkLeft" ]; then
        echo "$pkCaller: still not installed after apt-get: $pkLeft (scripts/packages.txt says what shows each)" >&2
        return 1
    fi
}
