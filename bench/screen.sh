#!/usr/bin/env bash
# Screen mode against the normal mode of the same format: on the benchmark corpus and on a
# progress-heavy corpus (every other line redrawn five times with carriage returns, as a
# progress bar is), the fastest of RUNS runs each and the peak memory.
#   bench/screen.sh BUILD_DIR   (RUNS=5 and CORPUS_MB=50 by default)
set -euo pipefail
build=${1:-build}
runs=${RUNS:-5}
megabytes=${CORPUS_MB:-50}
tool=$build/cli/chromasift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/chromasift-corpus" --size="$megabytes" >"$work/corpus.txt"
python3 - "$work/corpus.txt" "$work/progress.txt" <<'PY'
import sys
with open(sys.argv[1], "rb") as source, open(sys.argv[2], "wb") as target:
    for number, line in enumerate(source):
        if number % 2:
            for percent in (0, 25, 50, 75):
                bar = b"#" * (percent // 5)
                target.write(b"%3d%% [%-20s] " % (percent, bar) + line[:30].rstrip(b"\n") + b"\r")
        target.write(line)
PY

# The fastest of the runs, in seconds.
fastest() {
    local times=()
    for _ in $(seq "$runs"); do
        local start end
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        times+=($((end - start)))
    done
    printf '%s\n' "${times[@]}" | sort -n | head -n 1 | awk '{ printf "%.3f", $1 / 1e9 }'
}

peak() {
    /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1
}

printf '| corpus | format | normal | screen | screen / normal | peak memory, screen |\n'
printf '|---|---|---:|---:|---:|---:|\n'
for corpus in corpus progress; do
    input=$work/$corpus.txt
    size=$(stat -c %s "$input")
    for format in text html rtf; do
        normal=$(fastest "$tool" -f "$format" "$input")
        screen=$(fastest "$tool" -f "$format" --screen "$input")
        memory=$(peak "$tool" -f "$format" --screen "$input")
        awk -v corpus="$corpus" -v size="$size" -v format="$format" -v normal="$normal" \
            -v screen="$screen" -v memory="$memory" 'BEGIN {
                printf "| %s (%.0f MB) | %s | %.3f s | %.3f s | %.2f | %.1f MB |\n", corpus,
                    size / 1e6, format, normal, screen, screen / normal, memory / 1024 }'
    done
done
