#!/usr/bin/env bash
# Times every format of the tool side by side with cat (and ansi2html for HTML) on the benchmark
# corpus and on the digit-heavy log, and gives the ratios the targets name (strip against cat,
# RTF against HTML, ansi2html against HTML): each round runs every command once, in turn, pinned
# to one core, and the table gives each command's median over the rounds. Standard input comes
# from the corpus file; output goes to /dev/null, and for cat and strip also to a file. The tool
# runs with -j 1: these are one thread's figures (bench/compare.sh compares two revisions). With
# TOOL_JOBS=default it runs with its default options, as a user runs it (one thread per core for
# these files), and no command is pinned.
#
#   bench/formats.sh [BUILD_DIR]     (make bench-formats builds what it needs first)
#
# ROUNDS (default 9), CORPUS_MB (default 100), CPU (default 3, the core taskset pins to) and
# TOOL_JOBS (1 or default) change the defaults. (Not JOBS: make takes that for its builds.)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
rounds=${ROUNDS:-9}
corpus_mb=${CORPUS_MB:-100}
cpu=${CPU:-3}
jobs=${TOOL_JOBS:-1}
if [ "$jobs" != 1 ] && [ "$jobs" != default ]; then
    echo "formats.sh: TOOL_JOBS is 1 or default" >&2
    exit 1
fi
generator=$build/bench/chromasift-corpus
work=$build/bench/formats
mkdir -p "$work"

for needed in taskset python3 ansi2html; do
    command -v "$needed" >/dev/null || { echo "formats.sh: $needed is not installed" >&2; exit 1; }
done
[ -x "$build/cli/chromasift" ] && [ -x "$generator" ] ||
    { echo "formats.sh: build first (make bench-formats)" >&2; exit 1; }

corpus=$work/corpus-${corpus_mb}mb.log
digits=$work/digits-${corpus_mb}mb.log
[ -s "$corpus" ] || "$generator" --size="$corpus_mb" >"$corpus"
[ -s "$digits" ] || "$generator" --digits --size="$corpus_mb" >"$digits"

python3 - "$work" "$rounds" "$cpu" "$corpus" "$digits" "$build/cli/chromasift" "$jobs" <<'EOF'
import os, statistics, sys, time

work, rounds, cpu, corpus, digits, tool, jobs = sys.argv[1:8]
rounds = int(rounds)
pinned = jobs == "1"
out_file = os.path.join(work, "out.txt")

def commands(with_peer):
    # (name, argv, output): output None is /dev/null.
    chromasift = [tool, "-j", "1"] if pinned else [tool]
    rows = [("cat", ["cat"], None), ("cat > file", ["cat"], out_file),
            ("text", chromasift, None), ("text > file", chromasift, out_file)]
    for fmt in ("html", "rtf", "html32"):
        rows.append((fmt, chromasift + ["-f", fmt], None))
    if with_peer:
        rows.append(("ansi2html", ["ansi2html"], None))
    return rows

def run(argv, source, output):
    with open(source, "rb") as stdin, open(output or os.devnull, "wb") as stdout:
        start = time.perf_counter()
        pid = os.fork()
        if pid == 0:
            os.dup2(stdin.fileno(), 0)
            os.dup2(stdout.fileno(), 1)
            os.execvp(*(("taskset", ["taskset", "-c", cpu] + argv) if pinned else (argv[0], argv)))
        _, status = os.waitpid(pid, 0)
        elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit(f"formats.sh: {' '.join(argv)} failed")
    return elapsed

load = os.getloadavg()
where = f"pinned to core {cpu}" if pinned else "the tool with its default options, unpinned"
print(f"{rounds} rounds, every command once per round in turn, {where}; "
      f"load average {load[0]:.1f} at the start")
for label, source, with_peer in (("benchmark corpus", corpus, True),
                                 ("digit-heavy log", digits, False)):
    rows = commands(with_peer)
    times = {name: [] for name, _, _ in rows}
    for _ in range(rounds):
        for name, argv, output in rows:
            times[name].append(run(argv, source, output))
    mb = os.path.getsize(source) / 1e6
    median = {name: statistics.median(t) for name, t in times.items()}
    print(f"\n{label}, {mb:.0f} MB: median of {rounds} rounds (fastest-slowest)\n")
    print("| command | ms | MB/s | range, ms |")
    print("|---|---:|---:|---:|")
    for name, _, _ in rows:
        t = times[name]
        print(f"| {name} | {median[name] * 1e3:,.0f} | {mb / median[name]:,.0f} | "
              f"{min(t) * 1e3:,.0f}-{max(t) * 1e3:,.0f} |")
    print("\n| ratio | value |\n|---|---:|")
    print(f"| text / cat (target: at most 2) | {median['text'] / median['cat']:.2f} |")
    print(f"| text > file / cat > file (at most 2) | "
          f"{median['text > file'] / median['cat > file']:.2f} |")
    print(f"| rtf / html (at most 1.5) | {median['rtf'] / median['html']:.2f} |")
    if with_peer:
        print(f"| ansi2html / html (at least 10) | {median['ansi2html'] / median['html']:.2f} |")
os.remove(out_file)
EOF
