#!/usr/bin/env bash
# Times the tool on one and on N threads (-j) on a generated corpus of 1 GB and on the same
# without its OSC 8 lines, every format, in interleaved rounds (each round runs every command
# once, in turn), and prints the median and the spread of each. One thread runs pinned to one
# core, N threads to N cores. Then strip with the default options against cat, standard input
# from the corpus, to /dev/null and to a file.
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
# The same without the lines that carry OSC 8 links.
linkfree=$work/corpus-${corpus_mb}mb-linkfree.log
[ -s "$linkfree" ] || grep -av $'\e]8;' "$corpus" >"$linkfree"
formats=(text html rtf html32)
corpora=(corpus linkfree)
declare -A files=([corpus]=$corpus [linkfree]=$linkfree)

# The output must not depend on the number of threads.
for name in "${corpora[@]}"; do
    for format in "${formats[@]}"; do
        one=$("$tool" -j 1 -f "$format" "${files[$name]}" | md5sum)
        many=$("$tool" -j "$threads" -f "$format" "${files[$name]}" | md5sum)
        [ "$one" = "$many" ] || { echo "parallel.sh: $format of $name differs with -j $threads" >&2; exit 1; }
    done
done

cores() { [ "$1" = 1 ] && echo "$first" || echo "$first-$((first + $1 - 1))"; }
# The time the command takes, its output thrown away.
milliseconds() { local start end; start=$(date +%s%N); "$@" >/dev/null; end=$(date +%s%N); echo $(((end - start) / 1000000)); }
copy=$work/copy.out
# Strip with the default options against cat on the same file: standard input from the file,
# to /dev/null and to a file. Run unpinned, as a user runs them.
strip_devnull() { "$tool" <"$corpus" >/dev/null; }
strip_file() { "$tool" <"$corpus" >"$copy"; }
cat_devnull() { cat <"$corpus" >/dev/null; }
cat_file() { cat <"$corpus" >"$copy"; }
copies=(cat_devnull strip_devnull cat_file strip_file)
declare -A times
for ((round = 0; round < rounds; ++round)); do
    for name in "${corpora[@]}"; do
        for format in "${formats[@]}"; do
            for jobs in 1 "$threads"; do
                times[$name,$format,$jobs]+="$(milliseconds taskset -c "$(cores "$jobs")" \
                    "$tool" -j "$jobs" -f "$format" "${files[$name]}") "
            done
        done
    done
    for command in "${copies[@]}"; do
        times[$command]+="$(milliseconds "$command") "
    done
    # The copies leave a gigabyte to be written back: written now, untimed, it does not take
    # the next round's cores and disk while they are timed.
    sync
done
rm -f "$copy"

median() { tr ' ' '\n' | grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
spread() { tr ' ' '\n' | grep . | sort -n | awk 'NR==1{lo=$1} {hi=$1} END {print lo "-" hi}'; }
echo "Median of $rounds interleaved rounds; load before: $(cut -d' ' -f1 /proc/loadavg)."
echo
echo "| corpus | format | 1 thread | $threads threads | speed-up | runs, 1 thread (ms) | runs, $threads threads (ms) |"
echo "|---|---|---:|---:|---:|---|---|"
for name in "${corpora[@]}"; do
    bytes=$(stat -L -c %s "${files[$name]}")
    for format in "${formats[@]}"; do
        one=$(echo "${times[$name,$format,1]}" | median)
        many=$(echo "${times[$name,$format,$threads]}" | median)
        awk -v c="$name ($((bytes / 1000000)) MB)" -v f="$format" -v b="$bytes" -v o="$one" -v m="$many" \
            -v so="$(echo "${times[$name,$format,1]}" | spread)" \
            -v sm="$(echo "${times[$name,$format,$threads]}" | spread)" \
            'BEGIN { printf "| %s | %s | %d ms (%d MB/s) | %d ms (%d MB/s) | %.2f | %s | %s |\n",
                     c, f, o, b / o / 1000, m, b / m / 1000, o / m, so, sm }'
    done
done
echo
echo "| command (benchmark corpus as standard input) | median | runs (ms) |"
echo "|---|---:|---|"
for command in "${copies[@]}"; do
    echo "| $command | $(echo "${times[$command]}" | median) ms | $(echo "${times[$command]}" | spread) |"
done
