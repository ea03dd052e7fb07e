#!/usr/bin/env bash
# Times chromasift against other converters of coloured terminal output on one generated corpus,
# in one hyperfine run, and measures every command's peak memory with /usr/bin/time -v.
#
#   bench/peers.sh [BUILD_DIR]      (make bench-peers builds what it needs first)
#
# Peers: cat (the floor), colorized-logs' ansi2txt and ansi2html, aha (Debian), npm's strip-ansi
# and ansi-to-html (installed from bench/package-lock.json). RUNS (default 5) sets the runs per
# command, CORPUS_MB (default 100) the corpus size, LONG_LINE_MB (default 50) the line without a
# line feed on which chromasift's memory is measured.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
runs=${RUNS:-5}
corpus_mb=${CORPUS_MB:-100}
long_line_mb=${LONG_LINE_MB:-50}
tool=$build/cli/chromasift
generator=$build/bench/chromasift-corpus
work=$build/bench/peers
mkdir -p "$work"

for needed in hyperfine /usr/bin/time ansi2txt ansi2html aha node npm python3; do
    command -v "$needed" >/dev/null || { echo "peers.sh: $needed is not installed" >&2; exit 1; }
done
[ -x "$tool" ] && [ -x "$generator" ] || { echo "peers.sh: build first (make bench-peers)" >&2; exit 1; }

(cd "$root/bench" && [ node_modules/.package-lock.json -nt package-lock.json ] ||
    npm ci --no-audit --no-fund --silent)

corpus=$work/corpus-${corpus_mb}mb.log
long_line=$work/long-line-${long_line_mb}mb.log
[ -s "$corpus" ] || "$generator" --size="$corpus_mb" >"$corpus"
[ -s "$long_line" ] || "$generator" --long-line="$long_line_mb" >"$long_line"
bytes=$(stat -c %s "$corpus")

# name|command; every command reads the corpus on standard input and writes to /dev/null.
commands=(
    "cat|cat"
    "chromasift text|$tool"
    "ansi2txt|ansi2txt"
    "strip-ansi|node $root/bench/peers/strip-ansi.mjs"
    "chromasift html|$tool -f html"
    "ansi2html|ansi2html"
    "aha|aha"
    "ansi-to-html|node $root/bench/peers/ansi-to-html.mjs"
    "chromasift rtf|$tool -f rtf"
    "chromasift html32|$tool -f html32"
)

arguments=()
for entry in "${commands[@]}"; do
    arguments+=(-n "${entry%%|*}" "${entry#*|} <$corpus >/dev/null")
done
hyperfine --warmup 1 --runs "$runs" --export-json "$work/times.json" --style basic "${arguments[@]}"

peak_kb() {  # peak_kb INPUT COMMAND...: the largest resident set of COMMAND, in kilobytes
    local input=$1
    shift
    /usr/bin/time -v "$@" <"$input" >/dev/null 2>"$work/time.txt"
    sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/time.txt"
}

: >"$work/memory.txt"
for entry in "${commands[@]}"; do
    read -r -a command <<<"${entry#*|}"
    echo "${entry%%|*}|$(peak_kb "$corpus" "${command[@]}")" >>"$work/memory.txt"
done
: >"$work/long-line.txt"
for format in text html rtf html32; do
    echo "chromasift $format|$(peak_kb "$long_line" "$tool" -f "$format")" >>"$work/long-line.txt"
done

python3 - "$work" "$bytes" "$(stat -c %s "$long_line")" <<'EOF'
import json, sys

work, size, line = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
# The fastest run: on a shared machine other jobs slow runs down, for seconds at a time, and
# never speed one up, so the fastest run is the closest to each command's own cost.
times = {r["command"]: r["min"] for r in json.load(open(f"{work}/times.json"))["results"]}
memory = dict(l.strip().split("|") for l in open(f"{work}/memory.txt"))
long_line = dict(l.strip().split("|") for l in open(f"{work}/long-line.txt"))
mb = size / 1e6

print(f"\nCorpus: {mb:.1f} MB; fastest of the runs; peak memory from /usr/bin/time -v.\n")
print("| command | MB/s | peak memory |")
print("|---|---:|---:|")
for name, seconds in times.items():
    print(f"| {name} | {mb / seconds:,.0f} | {int(memory[name]) / 1024:.1f} MB |")

def ratio(a, b):
    return times[b] / times[a]

print("\n| comparison | ratio | target |")
print("|---|---:|---|")
rows = [
    ("strip: chromasift vs ansi2txt", ratio("chromasift text", "ansi2txt"), "at least 8x"),
    ("strip: chromasift vs strip-ansi", ratio("chromasift text", "strip-ansi"), ""),
    ("strip: cat's speed / chromasift's", ratio("cat", "chromasift text"), "at most 2x"),
    ("HTML: chromasift vs ansi2html", ratio("chromasift html", "ansi2html"), "at least 6x"),
    ("HTML: chromasift vs aha", ratio("chromasift html", "aha"), ""),
    ("HTML: chromasift vs ansi-to-html", ratio("chromasift html", "ansi-to-html"), ""),
    ("RTF time / HTML time", times["chromasift rtf"] / times["chromasift html"], "at most 1.5"),
]
for name, value, target in rows:
    print(f"| {name} | {value:.2f} | {target} |")

print(f"\nOne line of {line / 1e6:.0f} MB without a line feed (target: at most "
      f"{2 * line / 1e6 + 16:.0f} MB):\n")
print("| command | peak memory |")
print("|---|---:|")
for name, kb in long_line.items():
    print(f"| {name} | {int(kb) / 1024:.1f} MB |")
EOF
