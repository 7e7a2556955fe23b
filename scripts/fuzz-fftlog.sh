#!/bin/sh
# Fuzzes the fftlog log reader: builds the libFuzzer target with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/ and runs it
# for a bounded time (FFTLOG_FUZZ_SECONDS, default 60) on a copy of the seed
# corpus fftlog/fuzz/corpus/, with inputs of up to 1 MiB (some 500 runs, so
# that faults of size, in time or memory, are within reach).  Exits non-zero
# when the build fails or the fuzzer finds a crash, a sanitizer report, a
# leak or a hang; the input that did it is kept in build-fuzz/artifacts/.
# Runs from any folder.
set -eu

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
seconds="${FFTLOG_FUZZ_SECONDS:-60}"
clang="${FFTLOG_FUZZ_CXX:-clang++}"

if ! command -v "$clang" >/dev/null 2>&1; then
    echo "fuzz-fftlog: $clang not found (install clang and libclang-rt-14-dev)" >&2
    exit 1
fi

echo "fuzz-fftlog: building fftlog_fuzz in $build"
mkdir -p "$build"
cmake -S "$root" -B "$build" \
    -DCMAKE_CXX_COMPILER="$clang" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DFFTBENCH_TESTS=OFF \
    -DFFTLOG_FUZZ=ON \
    -DFFTBENCH_WERROR="${FFTBENCH_WERROR:-OFF}" >"$build/configure.log" 2>&1 || {
    cat "$build/configure.log" >&2
    exit 1
}
cmake --build "$build" --target fftlog_fuzz -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

fuzzer="$build/fftlog/fftlog_fuzz"
[ -x "$fuzzer" ] || {
    echo "fuzz-fftlog: $fuzzer was not built (is the compiler clang?)" >&2
    exit 1
}

# The fuzzer adds what it finds to its corpus folder: give it a copy, so that
# the seeds in the tree stay as they are.
work="$(mktemp -d "${TMPDIR:-/tmp}/fftlog-fuzz.XXXXXX")"
trap 'rm -rf "$work"' EXIT INT TERM
cp "$root"/fftlog/fuzz/corpus/* "$work/"
mkdir -p "$build/artifacts"

echo "fuzz-fftlog: fuzzing for ${seconds}s on $(find "$work" -mindepth 1 -maxdepth 1 | wc -l) seeds"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
status=0
"$fuzzer" -max_total_time="$seconds" -timeout=10 -max_len=1048576 -print_final_stats=1 \
    -dict="$root/fftlog/fuzz/fftlog.dict" \
    -artifact_prefix="$build/artifacts/" "$work" || status=$?
if [ "$status" -ne 0 ]; then
    echo "fuzz-fftlog: FAILED (status $status); inputs in $build/artifacts/" >&2
    exit 1
fi
echo "fuzz-fftlog: no crash in ${seconds}s"
