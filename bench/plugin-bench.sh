#!/usr/bin/env bash
# Times the plug-in's strip and both exports (into a file, and into NUL) on a generated log of
# 100 MB through the DLL's menu entries under wine, the 32-bit and the 64-bit Unicode DLL, in the
# fake editor (pluginhost) and in the real editing component (scihost), against the command-line
# tool doing the same conversion of the same bytes. Each host reports a command's whole time and
# the share the editor took answering the plug-in's messages; the rest is the plug-in's own.
# Interleaved rounds (every command once per round, in turn), all pinned to one core (but see
# CORE below); medians.
# The outputs of the first round must equal the tool's byte for byte.
#
#   bench/plugin-bench.sh NATIVE_BUILD BUILD32 BUILD64 SCINTILLA32 SCINTILLA64
#
# ROUNDS (default 5), CORPUS_MB (default 100), CORE (default: the last one, away from the
# cores the other benchmarks take first; CORE=none pins nothing, so that the tool and the DLL
# both convert on one thread per core, as they do by default for a file and a document this
# large).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
native=$(realpath "$1")
builds=("$(realpath "$2")" "$(realpath "$3")")
scintillas=("$(realpath "$4")" "$(realpath "$5")")
rounds=${ROUNDS:-5}
corpus_mb=${CORPUS_MB:-100}
core=${CORE:-$(($(nproc) - 1))}
tool=$native/cli/chromasift
work=$native/bench/plugin
mkdir -p "$work"
corpus=$work/corpus-${corpus_mb}mb.log
[ -s "$corpus" ] || "$native/bench/chromasift-corpus" --size="$corpus_mb" >"$corpus"
bytes=$(stat -c %s "$corpus")

# Runs a command on the benchmark's core, or where the system puts it with CORE=none.
pinned() {
    if [ "$core" = none ]; then
        "$@"
    else
        taskset -c "$core" "$@"
    fi
}

loaders=(wine "$(command -v wine64 || echo /usr/lib/wine/wine64)")
for index in 0 1; do
    "$root/plugin/testhost/wine-prefix.sh" "${builds[$index]}/wineprefix" "${loaders[$index]}" \
        >/dev/null
    mkdir -p "${builds[$index]}/bench-plugin"
done

# The *-null commands export into NUL (the tool: /dev/null): the conversion without the file system.
commands=(strip html rtf html-null rtf-null)
compared=(strip html rtf)
declare -A formats=([strip]=text [html]=html [rtf]=rtf [html-null]=html [rtf-null]=rtf)
declare -A outputs=([strip]=strip.txt [html]=export.html [rtf]=export.rtf)
hosts=(fake32 fake64 scintilla32 scintilla64)
declare -A bits=([fake32]=0 [fake64]=1 [scintilla32]=0 [scintilla64]=1)

# One host's run: its "bench COMMAND TOTAL EDITOR" lines, in its own folder.
run_host() {
    local host=$1 index=${bits[$1]}
    local build=${builds[$index]}
    cd "$build/bench-plugin"
    if [[ $host == fake* ]]; then
        pinned "$root/plugin/testhost/wine-run.sh" "$build/wineprefix" \
            "${loaders[$index]}" "$build/plugin/testhost/pluginhost.exe" \
            "$build/NPPChromasift.dll" bench "$corpus"
    else
        pinned "$root/plugin/testhost/wine-run.sh" "$build/wineprefix" \
            "${loaders[$index]}" "$build/plugin/scihost/scihost.exe" "${scintillas[$index]}" \
            "$build/NPPChromasift.dll" "$corpus" commands
    fi
}

results=$work/results.txt
: >"$results"
for ((round = 0; round < rounds; ++round)); do
    for command in "${commands[@]}"; do
        start=$(date +%s%N)
        output=/dev/null
        [ -z "${outputs[$command]:-}" ] || output=$work/${outputs[$command]}
        pinned "$tool" -f "${formats[$command]}" --title=build.log -o "$output" \
            "$corpus"
        end=$(date +%s%N)
        echo "cli $command $(((end - start) / 1000))e-6 0" >>"$results"
    done
    for host in "${hosts[@]}"; do
        out=$(run_host "$host")
        if grep -q FAIL <<<"$out"; then
            echo "plugin-bench.sh: $host: $out" >&2
            exit 1
        fi
        awk -v host="$host" '$1 == "bench" { print host, $2, $3, (NF == 4 ? $4 : 0) }' \
            <<<"$out" >>"$results"
        if ((round == 0)); then
            for command in "${compared[@]}"; do
                cmp -s "$work/${outputs[$command]}" \
                    "${builds[${bits[$host]}]}/bench-plugin/${outputs[$command]}" || {
                    echo "plugin-bench.sh: $host's $command differs from the tool's" >&2
                    exit 1
                }
            done
        fi
    done
done

where="pinned to core $core"
[ "$core" != none ] || where="unpinned, the tool and the DLLs on their default threads"
echo "Corpus: $((bytes / 1000000)) MB ($(wc -l <"$corpus") lines); median of $rounds interleaved" \
    "rounds, $where; load average before: $(cut -d' ' -f1 /proc/loadavg)."
echo "Every output equals the tool's byte for byte."
sse2() { "$1" -d "$2" | grep -c pmovmskb || true; }
echo "The sixteen-byte searches (pmovmskb) in the DLLs: 32-bit" \
    "$(sse2 i686-w64-mingw32-objdump "${builds[0]}/NPPChromasift.dll"), 64-bit" \
    "$(sse2 x86_64-w64-mingw32-objdump "${builds[1]}/NPPChromasift.dll")."
echo
python3 - "$results" "$rounds" <<'EOF'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
def median(host, command, column):
    values = [float(r[column]) for r in rows if r[0] == host and r[1] == command]
    return statistics.median(values)
def own(host, command):
    return [float(r[2]) - float(r[3]) for r in rows if r[0] == host and r[1] == command]
names = {"fake32": "fake editor, 32-bit", "fake64": "fake editor, 64-bit",
         "scintilla32": "Scintilla 5.3.3, 32-bit", "scintilla64": "Scintilla 5.3.3, 64-bit"}
print("| command | host, DLL | CLI | through the DLL | the editor's work | ours | ours / CLI |"
      " ours, every run |")
print("|---|---|---:|---:|---:|---:|---:|---|")
for command in ("strip", "html", "rtf", "html-null", "rtf-null"):
    cli = median("cli", command, 2)
    for host in ("fake32", "fake64", "scintilla32", "scintilla64"):
        runs = own(host, command)
        ours = statistics.median(runs)
        print(f"| {command} | {names[host]} | {cli * 1000:.0f} ms | "
              f"{median(host, command, 2) * 1000:.0f} ms | {median(host, command, 3) * 1000:.0f} ms"
              f" | {ours * 1000:.0f} ms | {ours / cli:.2f} | {min(runs) * 1000:.0f} to "
              f"{max(runs) * 1000:.0f} ms |")
loads = [float(r[2]) for r in rows if r[0].startswith("scintilla") and r[1] == "load"]
print()
print(f"Loading the log into the component before each command (the editor's own work, not "
      f"counted above): median {statistics.median(loads) * 1000:.0f} ms.")
EOF
