#!/bin/sh
# Checks the machine code of a built program: its transform kernels use the
# processor's fused multiply-add, nothing in it calls fma or fmaf from the
# maths library, and on 32-bit ARM the binary carries the hard-float VFPv4
# build attributes and comes with 64-bit time_t and file offsets.
#
#   machine_code_test.sh ARCH OBJDUMP READELF BINARY KERNEL|IMPORT...
#
# ARCH is arm, aarch64 or x86_64.  Each KERNEL is PRECISION=SYMBOL, for example
# "SP=reference::fftSP(int, int)", the demangled name of a transform entry
# point.  A kernel's code is its own function and every function it calls or
# branches to, transitively, so the check holds whatever the compiler
# inlined.  Required in that code: on arm vfma.f32 (SP) or vfma.f64 (DP); on
# aarch64 fmadd/fmsub/fnmadd/fnmsub on s registers (SP) or d registers (DP);
# on x86_64 a scalar vfmadd/vfmsub/vfnmadd/vfnmsub form, ...ss (SP) or ...sd
# (DP).
#
# Each IMPORT is IMPORT=SYMBOL, a function the binary must import from the C
# library, such as "IMPORT=__time64".  On arm no import may be the 32-bit
# form of a time or file-offset function (time, localtime, fopen, ...): a
# build with -D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64 takes their 64-bit forms
# (__time64, __localtime64, fopen64, ...) instead.
set -u

if [ $# -lt 5 ]; then
    echo "usage: $0 arm|aarch64|x86_64 OBJDUMP READELF BINARY PRECISION=SYMBOL|IMPORT=SYMBOL..." >&2
    exit 2
fi
arch=$1
objdump=$2
readelf=$3
binary=$4
shift 4

failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}
# Lines joined by blanks.
oneLine() { # text
    printf '%s\n' "$1" | paste -sd ' ' -
}

# The patterns match "mnemonic operands".
case $arch in
arm)
    fusedSP='^vfma\.f32 '
    fusedDP='^vfma\.f64 '
    # glibc functions whose time_t or off_t argument is 32 bits wide unless
    # the build asks for 64.
    narrowTimeOrOffset='(time|stime|difftime|mktime|timegm|timelocal|ctime|ctime_r|localtime|localtime_r|gmtime|gmtime_r|clock_gettime|clock_settime|clock_getres|clock_nanosleep|gettimeofday|settimeofday|nanosleep|utime|utimes|futimens|utimensat|select|pselect|ppoll|fcntl|ioctl|open|openat|creat|fopen|freopen|fseeko|ftello|fgetpos|fsetpos|lseek|pread|pwrite|truncate|ftruncate|mmap|stat|fstat|lstat|fstatat|statfs|fstatfs|sendfile|posix_fadvise|posix_fallocate|lockf|getrlimit|setrlimit|glob|readdir|scandir|alphasort|ftw|nftw|mkstemp|tmpfile)'
    ;;
aarch64)
    fusedSP='^fn?m(add|sub) s[0-9]+,'
    fusedDP='^fn?m(add|sub) d[0-9]+,'
    ;;
x86_64)
    fusedSP='^vfn?m(add|sub)[0-9]+ss '
    fusedDP='^vfn?m(add|sub)[0-9]+sd '
    ;;
*)
    echo "unknown architecture '$arch'" >&2
    exit 2
    ;;
esac

# The listing is parsed in GNU objdump's format (llvm-objdump's differs).
if ! "$objdump" --version 2>/dev/null | head -n 1 | grep -q '^GNU objdump'; then
    echo "$objdump is not GNU objdump" >&2
    exit 2
fi

listing=$(mktemp) || exit 2
trap 'rm -f "$listing"' EXIT
if ! "$objdump" -d --demangle --no-show-raw-insn "$binary" >"$listing"; then
    echo "cannot disassemble $binary" >&2
    exit 2
fi
echo "$binary"

# Prints "mnemonic<TAB>operands<TAB>target" for every instruction of the
# function `entry` and of every function reached from it by a call or
# branch; the target is the symbol of a direct call or branch and empty
# otherwise.  Prints nothing when the entry is not in the listing.
closure() {
    awk -v entry="$1" '
        /^[0-9a-f]+ <.*>:$/ {
            name = $0
            sub(/^[0-9a-f]+ </, "", name)
            sub(/>:$/, "", name)
            next
        }
        /^ *[0-9a-f]+:\t/ && name != "" {
            line = $0
            sub(/^ *[0-9a-f]+:\t/, "", line)
            mnemonic = line
            sub(/[ \t].*$/, "", mnemonic)
            operands = substr(line, length(mnemonic) + 1)
            sub(/^[ \t]+/, "", operands)
            target = ""
            # A direct call or branch: "ADDRESS <symbol>", no offset.
            if (operands ~ /^[0-9a-f]+ <.*>$/ && operands !~ /\+0x[0-9a-f]+>$/) {
                target = operands
                sub(/^[0-9a-f]+ </, "", target)
                sub(/>$/, "", target)
                if (target != name)
                    callees[name] = callees[name] "\n" target
            }
            count[name]++
            code[name, count[name]] = mnemonic "\t" operands "\t" target
        }
        END {
            if (!(entry in count))
                exit
            queued = 1
            queue[1] = entry
            seen[entry] = 1
            for (head = 1; head <= queued; head++) {
                f = queue[head]
                for (i = 1; i <= count[f]; i++)
                    print code[f, i]
                n = split(callees[f], reached, "\n")
                for (k = 1; k <= n; k++) {
                    g = reached[k]
                    if (g != "" && !(g in seen)) {
                        seen[g] = 1
                        queue[++queued] = g
                    }
                }
            }
        }' "$listing"
}

# The functions the binary imports, without their versions.
imported=$("$readelf" --dyn-syms -W "$binary" | awk '$7 == "UND" { sub(/@.*$/, "", $8); print $8 }')

# Kernels: the fused multiply-add of their precision is there.
for kernel in "$@"; do
    precision=${kernel%%=*}
    symbol=${kernel#*=}
    case $precision in
    SP) fused=$fusedSP ;;
    DP) fused=$fusedDP ;;
    IMPORT)
        if printf '%s\n' "$imported" | grep -qxF "$symbol"; then
            echo "  imports $symbol"
        else
            fail "$binary does not import $symbol"
        fi
        continue
        ;;
    *)
        echo "kernel '$kernel': precision must be SP or DP" >&2
        exit 2
        ;;
    esac
    code=$(closure "$symbol")
    if [ -z "$code" ]; then
        fail "kernel '$symbol' not found in $binary"
        continue
    fi
    instructions=$(printf '%s\n' "$code" | wc -l)
    fusedCount=$(printf '%s\n' "$code" | cut -f1,2 | tr '\t' ' ' | grep -Ec "$fused")
    echo "  $symbol: $fusedCount fused multiply-adds ($precision) in $instructions instructions"
    if [ "$fusedCount" -eq 0 ]; then
        fail "$symbol has no $precision fused multiply-add instruction"
    fi
done

# Nowhere a call into the library's fma or fmaf, and no import of them.
fmaName='^_*fmaf?(@.*)?$'
calls=$(awk -F'\t' '
    /^ *[0-9a-f]+:\t/ {
        operands = $3
        if (operands == "") {
            operands = $2
            sub(/^[^ ]+[ ]+/, "", operands)
        }
        if (operands ~ /^[0-9a-f]+ <.*>$/) {
            target = operands
            sub(/^[0-9a-f]+ </, "", target)
            sub(/(\+0x[0-9a-f]+)?>$/, "", target)
            print target
        }
    }' "$listing" | grep -E "$fmaName" | sort -u)
if [ -n "$calls" ]; then
    fail "calls to the maths library's fused multiply-add: $(oneLine "$calls")"
fi
imports=$("$readelf" --dyn-syms -W "$binary" | awk '$7 == "UND" { print $8 }' | grep -E "$fmaName")
if [ -n "$imports" ]; then
    fail "imports $(oneLine "$imports")"
fi

# The hard-float VFPv4 build attributes of the board.
if [ "$arch" = arm ]; then
    attributes=$("$readelf" -A "$binary")
    for tag in "Tag_FP_arch: VFPv4" "Tag_ABI_VFP_args: VFP registers"; do
        if printf '%s\n' "$attributes" | grep -qF "$tag"; then
            echo "  $tag"
        else
            fail "$binary lacks the attribute '$tag'"
        fi
    done
    echo "  vfma instructions in the binary: $(grep -Ec '	vfma\.' "$listing")"
    narrow=$(printf '%s\n' "$imported" | grep -xE "$narrowTimeOrOffset" | sort -u)
    if [ -n "$narrow" ]; then
        fail "imports the 32-bit time or file-offset forms $(oneLine "$narrow")"
    fi
fi

if [ $failed -ne 0 ]; then
    exit 1
fi
echo "  ok"
