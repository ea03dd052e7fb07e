#!/usr/bin/env bash
# Before and after: the tool built from an earlier revision against this tree's build, every
# format, on the benchmark corpus and on the digit-heavy one, in interleaved rounds (each round
# runs every command once, in turn), so that both see the same load.
#
#   bench/compare.sh [BUILD_DIR]      (make bench-compare builds what it needs first)
#
# BEFORE (default d3b7412, the last commit before the second round of speed work) names the
# earlier revision; ROUNDS (default 7), CORPUS_MB (default 100), CORE (default 2, where the
# one-thread runs are pinned).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
before=${BEFORE:-d3b7412}
rounds=${ROUNDS:-7}
corpus_mb=${CORPUS_MB:-100}
core=${CORE:-2}
tool=$build/cli/chromasift
generator=$build/bench/chromasift-corpus
work=$build/bench/compare
mkdir -p "$work"
[ -x "$tool" ] && [ -x "$generator" ] || { echo "compare.sh: build first (make bench-compare)" >&2; exit 1; }
command -v taskset >/dev/null || { echo "compare.sh: taskset is not installed" >&2; exit 1; }

# The earlier revision is built once per commit, alike: Release, the same compiler.
commit=$(git -C "$root" rev-parse --short "$before^{commit}")
old_source=$work/source-$commit
old_build=$work/build-$commit
if [ ! -x "$old_build/cli/chromasift" ]; then
    rm -rf "$old_source" && mkdir -p "$old_source"
    git -C "$root" archive "$commit" | tar -x -C "$old_source"
    cmake -S "$old_source" -B "$old_build" -DCMAKE_BUILD_TYPE=Release -DCHROMASIFT_WERROR=OFF >/dev/null
    cmake --build "$old_build" --target chromasift -j "$(nproc)" >/dev/null
fi
old_tool=$old_build/cli/chromasift

corpora=("benchmark|--size=$corpus_mb" "digit-heavy|--digits --size=$corpus_mb")
for entry in "${corpora[@]}"; do
    file=$work/${entry%%|*}-${corpus_mb}mb.log
    read -r -a options <<<"${entry#*|}"
    [ -s "$file" ] || "$generator" "${options[@]}" >"$file"
done
formats=(text html rtf html32)
# key|command; each reads the corpus on standard input and writes to /dev/null: the earlier tool,
# this one on one thread, and this one with its default options, which take as many threads as it
# chooses for a large regular file. The one-thread runs are pinned to one core.
variants=("before|taskset -c $core $old_tool" "one|taskset -c $core $tool -j 1" "default|$tool")

declare -A times
for ((round = 0; round < rounds; ++round)); do
    for entry in "${corpora[@]}"; do
        corpus=${entry%%|*}
        for format in "${formats[@]}"; do
            for variant in "${variants[@]}"; do
                read -r -a command <<<"${variant#*|}"
                start=$(date +%s%N)
                "${command[@]}" -f "$format" <"$work/$corpus-${corpus_mb}mb.log" >/dev/null
                end=$(date +%s%N)
                times[$corpus,$format,${variant%%|*}]+="$(((end - start) / 1000000)) "
            done
        done
    done
done

median() { tr ' ' '\n' | grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "Before: $commit; after: $(git -C "$root" describe --always --dirty); $corpus_mb MB corpora;"
echo "median of $rounds interleaved rounds, ms; load before: $(cut -d' ' -f1 /proc/loadavg); $(nproc) cores."
echo
echo "| corpus | format | before | after, -j 1 | after, default | after -j 1 / before | after default / before |"
echo "|---|---|---:|---:|---:|---:|---:|"
for entry in "${corpora[@]}"; do
    corpus=${entry%%|*}
    for format in "${formats[@]}"; do
        old=$(echo "${times[$corpus,$format,before]}" | median)
        one=$(echo "${times[$corpus,$format,one]}" | median)
        default=$(echo "${times[$corpus,$format,default]}" | median)
        awk -v c="$corpus" -v f="$format" -v b="$old" -v o="$one" -v d="$default" \
            'BEGIN { printf "| %s | %s | %d | %d | %d | %.2f | %.2f |\n", c, f, b, o, d, o / b, d / b }'
    done
done
