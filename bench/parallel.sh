#!/usr/bin/env bash
# Times the tool on one and on N threads (-j) on a generated corpus of 1 GB, every format, in
# interleaved rounds (each round runs every command once, in turn), and prints the median and the
# spread of each. One thread runs pinned to one core, N threads to N cores.
#
#   bench/parallel.sh [BUILD_DIR]      (make bench-parallel builds what it needs first)
#
# ROUNDS (default 5), CORPUS_MB (default 1000), THREADS (default 8), FIRST_CORE (default 2).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
rounds=${ROUNDS:-5}
corpus_mb=${CORPUS_MB:-1000}
threads=${THREADS:-8}
first=${FIRST_CORE:-2}
tool=$build/cli/chromasift
generator=$build/bench/chromasift-corpus
work=$build/bench/parallel
mkdir -p "$work"
[ -x "$tool" ] && [ -x "$generator" ] || { echo "parallel.sh: build first (make bench-parallel)" >&2; exit 1; }

corpus=$work/corpus-${corpus_mb}mb.log
[ -s "$corpus" ] || "$generator" --size="$corpus_mb" >"$corpus"
bytes=$(stat -c %s "$corpus")
formats=(text html rtf html32)

# The output must not depend on the number of threads.
for format in "${formats[@]}"; do
    one=$("$tool" -f "$format" "$corpus" | md5sum)
    many=$("$tool" -j "$threads" -f "$format" "$corpus" | md5sum)
    [ "$one" = "$many" ] || { echo "parallel.sh: $format differs with -j $threads" >&2; exit 1; }
done

cores() { [ "$1" = 1 ] && echo "$first" || echo "$first-$((first + $1 - 1))"; }
declare -A times
for ((round = 0; round < rounds; ++round)); do
    for format in "${formats[@]}"; do
        for jobs in 1 "$threads"; do
            start=$(date +%s%N)
            taskset -c "$(cores "$jobs")" "$tool" -j "$jobs" -f "$format" "$corpus" >/dev/null
            end=$(date +%s%N)
            times[$format,$jobs]+="$(((end - start) / 1000000)) "
        done
    done
done

median() { tr ' ' '\n' | grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
spread() { tr ' ' '\n' | grep . | sort -n | awk 'NR==1{lo=$1} {hi=$1} END {print lo "-" hi}'; }
echo "Corpus: $((bytes / 1000000)) MB; median of $rounds interleaved rounds; load before: $(cut -d' ' -f1 /proc/loadavg)."
echo
echo "| format | 1 thread | $threads threads | speed-up | runs, 1 thread (ms) | runs, $threads threads (ms) |"
echo "|---|---:|---:|---:|---|---|"
for format in "${formats[@]}"; do
    one=$(echo "${times[$format,1]}" | median)
    many=$(echo "${times[$format,$threads]}" | median)
    awk -v f="$format" -v b="$bytes" -v o="$one" -v m="$many" \
        -v so="$(echo "${times[$format,1]}" | spread)" -v sm="$(echo "${times[$format,$threads]}" | spread)" \
        'BEGIN { printf "| %s | %d ms (%d MB/s) | %d ms (%d MB/s) | %.2f | %s | %s |\n",
                 f, o, b / o / 1000, m, b / m / 1000, o / m, so, sm }'
done
