#!/usr/bin/env bash
# Static analysis of the native build: clang-tidy with .clang-tidy, cppcheck with
# .cppcheck-suppressions. Prints the findings; the exit status is 1 when there are any.
#   tools/lint.sh BUILD_DIR      (JOBS analysers at once, by default one per core)
set -euo pipefail
build=${1:-build}
jobs=${JOBS:-$(nproc)}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# A missing analyser would otherwise read as a clean run.
for tool in clang-tidy cppcheck python3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "lint: $tool not found (bash .ci/install-deps installs it)" >&2
        exit 1
    fi
done

cmake -S . -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
sources=$(python3 -c "
import json, sys
print('\n'.join(sorted({e['file'] for e in json.load(open(sys.argv[1]))})))" \
    "$build/compile_commands.json")

tidy=$(mktemp)
cppcheck_out=$(mktemp)
trap 'rm -f "$tidy" "$cppcheck_out"' EXIT

printf '%s\n' "$sources" | xargs -P "$jobs" -n 1 clang-tidy -p "$build" --quiet 2>/dev/null |
    grep -E '^/.*: (warning|error):' | sed "s|^$root/||" | sort -u >"$tidy" || true
cppcheck --project="$build/compile_commands.json" --enable=warning,style,performance,portability \
    --library=googletest --std=c++17 --quiet -j "$jobs" --inline-suppr \
    --suppressions-list=.cppcheck-suppressions \
    --template='{file}:{line}: {severity}: {message} [{id}]' 2>&1 |
    sed "s|^$root/||" | sort -u >"$cppcheck_out"

echo "clang-tidy: $(wc -l <"$tidy") findings"
cat "$tidy"
echo "cppcheck: $(wc -l <"$cppcheck_out") findings"
cat "$cppcheck_out"
[ ! -s "$tidy" ] && [ ! -s "$cppcheck_out" ]
