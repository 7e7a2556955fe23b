#!/bin/sh
# The install rules and the Debian package of a build.
#
#   package_test.sh CMAKE CPACK READELF BUILD SOURCE VERSION PROGRAM...
#
# PROGRAM are the programs the build made (basebench, blockbench, corekinds
# and, where CLI11 was found, soakbench and fftlog).  `cmake --install` must put exactly those in bin/
# of the prefix, as built, and README.md with docs/ in share/doc/fftbench.
# cpack must make fftbench_VERSION-1_ARCH.deb whose files are the same under
# /usr, whose Architecture is the one of the programs inside (read from
# their ELF headers), and whose Depends names the board's package for every
# library the programs need, at a version that has every symbol version
# they use.
set -u

if [ $# -lt 7 ]; then
    echo "usage: $0 CMAKE CPACK READELF BUILD SOURCE VERSION PROGRAM..." >&2
    exit 2
fi
cmake=$1
cpack=$2
readelf=$3
build=$4
source=$5
version=$6
shift 6

scratch=$(mktemp -d "${TMPDIR:-/tmp}/fftbench-package.XXXXXX") || exit 2
trap 'rm -rf "$scratch"' EXIT

failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

# The files a prefix must hold, sorted: the programs, the README and docs/.
{
    for program in "$@"; do
        echo "bin/$program"
    done
    echo "share/doc/fftbench/README.md"
    (cd "$source/docs" && find . -type f | sed 's|^\./|share/doc/fftbench/docs/|')
} | sort >"$scratch/expected"

# Checks the tree below $1 against the expected files and the built programs.
checkTree() { # root what
    (cd "$1" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$scratch/found"
    if ! cmp -s "$scratch/expected" "$scratch/found"; then
        fail "$2 holds other files than expected:"
        diff "$scratch/expected" "$scratch/found" | sed 's/^/    /'
    fi
    for program in $programs; do
        [ -f "$1/bin/$program" ] || continue
        cmp -s "$1/bin/$program" "$build/programs/$program" ||
            fail "$2: bin/$program is not the program that was built"
    done
}
programs="$*"

echo "cmake --install"
if "$cmake" --install "$build" --prefix "$scratch/prefix" >"$scratch/install.log" 2>&1; then
    checkTree "$scratch/prefix" "the install prefix"
else
    cat "$scratch/install.log"
    fail "cmake --install failed"
fi

echo "cpack"
if ! "$cpack" --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log"
    fail "cpack failed"
    exit 1
fi
set -- "$scratch"/package/*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    fail "cpack made $# packages, expected one: $*"
    exit 1
fi
deb=$1
field() { dpkg-deb -f "$deb" "$1"; }
echo "$(basename "$deb"):"
dpkg-deb -f "$deb" Package Version Architecture Depends | sed 's/^/    /'

[ "$(field Package)" = fftbench ] || fail "Package is '$(field Package)', not fftbench"
[ "$(field Version)" = "$version-1" ] || fail "Version is '$(field Version)', not $version-1"
arch=$(field Architecture)
[ "$(basename "$deb")" = "fftbench_$version-1_$arch.deb" ] || fail "file name $(basename "$deb")"

mkdir "$scratch/root"
dpkg-deb -x "$deb" "$scratch/root" || fail "dpkg-deb cannot unpack $deb"
if [ -d "$scratch/root/usr" ]; then
    checkTree "$scratch/root/usr" "the package"
else
    fail "the package has no /usr"
fi

# The architecture of the programs inside, from their ELF headers.
for program in $programs; do
    header=$("$readelf" -h "$scratch/root/usr/bin/$program" 2>/dev/null)
    machine=$(printf '%s\n' "$header" | sed -n 's/^ *Machine: *//p')
    case $machine in
    "Advanced Micro Devices X86-64") elfArch=amd64 ;;
    AArch64) elfArch=arm64 ;;
    ARM)
        if printf '%s\n' "$header" | grep -q '^ *Flags:.*hard-float ABI'; then
            elfArch=armhf
        else
            elfArch=armel
        fi
        ;;
    *) elfArch="unknown ($machine)" ;;
    esac
    [ "$elfArch" = "$arch" ] || fail "Architecture is $arch, but $program is built for $elfArch"
done

# Dependencies: every needed library's package, at a version that has every
# symbol version the programs use from it.  Entries look like
# "libc6 (>= 2.34)"; a cross toolchain's package (libc6-armhf-cross) or an
# architecture qualifier (libc6:armhf) would not install on a board.
depends=$(field Depends)
# The entry of a package: "", "any" (no version) or its lowest version.
entry() { # package
    printf '%s\n' "$depends" | tr ',' '\n' | awk -v p="$1" '
        $1 == p { print (NF == 1 ? "any" : $3); exit }' | tr -d ')'
}
case $depends in
*-cross* | *:*) fail "Depends names packages of the build machine: $depends" ;;
esac
for program in $programs; do
    listing=$("$readelf" -d -V -W "$build/programs/$program")
    for library in $(printf '%s\n' "$listing" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        case $library in
        libc.so.6 | libm.so.6) package=libc6 tag=GLIBC ;;
        libgcc_s.so.1) package=libgcc-s1 tag=GCC ;;
        libstdc++.so.6) package=libstdc++6 tag="" ;;
        libasan.so.8) package=libasan8 tag="" ;;
        libubsan.so.1) package=libubsan1 tag="" ;;
        ld-linux*) continue ;;
        *)
            fail "$program needs $library, which no dependency provides"
            continue
            ;;
        esac
        least=$(entry "$package")
        if [ -z "$least" ]; then
            fail "$program needs $library, but Depends does not name $package"
            continue
        fi
        [ -n "$tag" ] || continue
        if [ "$least" = any ]; then
            fail "$program needs $library, but Depends has no '$package (>= ...)'"
            continue
        fi
        for needed in $(printf '%s\n' "$listing" | sed -n "s/.*Name: ${tag}_\([0-9.]*\) .*/\1/p"); do
            dpkg --compare-versions "$least" ge "$needed" ||
                fail "$program needs ${tag}_$needed, but Depends asks only for $package (>= $least)"
        done
    done
done

[ $failed -eq 0 ] && echo ok
exit $failed
