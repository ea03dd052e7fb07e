#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a fixed time, all at once.
#   fuzz/run-fuzzers.sh BUILD_DIR SECONDS PARALLEL [TARGET...]
# New inputs collect in BUILD_DIR/corpus/TARGET; a failing input lands in BUILD_DIR/artifacts.
# Without clang or libFuzzer this is a failure in CI and a skip elsewhere.
set -euo pipefail

build=${1:?build directory}
seconds=${2:?seconds per target}
parallel=${3:?targets run at once}
shift 3
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
cxx=${FUZZ_CXX:-clang++}

missing() {
    if [ -n "${CI:-}" ]; then
        echo "fuzz: FAILED: $1 (CI needs clang and libclang-rt-14-dev: see .ci/install-deps)" >&2
        exit 1
    fi
    echo "fuzz: SKIPPED: $1; install clang and libclang-rt-14-dev to run the fuzz targets" >&2
    exit 0
}

command -v "$cxx" >/dev/null 2>&1 || missing "$cxx not found"
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
    'extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }' >"$probe/p.cpp"
"$cxx" -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" >/dev/null 2>&1 ||
    missing "$cxx cannot link with -fsanitize=fuzzer"

cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCHROMASIFT_LIBFUZZER=ON \
    -DCHROMASIFT_WERROR="${WERROR:-ON}" >/dev/null
cmake --build "$build" -j "$parallel" >/dev/null

if [ $# -eq 0 ]; then
    set -- $(cd "$here" && ls ./*_fuzzer.cpp | sed 's|^\./||; s|_fuzzer\.cpp$||')
fi

# Real tool output seeds the targets that read terminal text.
rm -rf "$build/seeds"
mkdir -p "$build/seeds/text" "$build/artifacts" "$build/logs"
cp "$root"/tests/fixtures/*.color.txt "$build/seeds/text/"

# libFuzzer writes what it finds into the first folder it is given: the target's own.
run_one() {
    local name=$1 dict=() seeds=()
    case $name in
        strip | sequence | html | html32 | rtf | screen)
            dict=("-dict=$here/escapes.dict")
            seeds=("$build/seeds/text")
            ;;
    esac
    mkdir -p "$build/corpus/$name"
    "$build/fuzz_$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=8192 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" "${dict[@]}" \
        "$build/corpus/$name" "$here/corpus/$name" "${seeds[@]}" >"$build/logs/$name.log" 2>&1
}
export -f run_one
export build seconds here

status=$(mktemp)
printf '%s\n' "$@" | xargs -P "$parallel" -I{} bash -c \
    'if run_one {}; then echo "{} ok"; else echo "{} FAILED"; fi' >"$status"

passed=0
failed=0
for name in "$@"; do
    log="$build/logs/$name.log"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 || true)
    if grep -qx "$name ok" "$status"; then
        passed=$((passed + 1))
        echo "fuzz: $name: ${runs:-?} runs in ${seconds}s, ${cov:-cov: ?}"
    else
        failed=$((failed + 1))
        echo "fuzz: $name: FAILED (log $log)"
        tail -n 40 "$log"
        ls "$build/artifacts/$name-"* 2>/dev/null | sed 's/^/fuzz: failing input: /'
    fi
done
rm -f "$status"
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
