#!/usr/bin/env bash
# Times the colouring in a real editing component under wine, on a generated log: loading it,
# the first coloured screen, the jump to its end, one edit's recolouring, and the memory the
# colouring adds to the component's own. Prints a table for the README.
# Usage: editor-bench.sh NATIVE_BUILD EDITOR_BUILD SCINTILLA_DLL [MB]
set -euo pipefail
native=$(cd "$1" && pwd)
editor=$(cd "$2" && pwd)
scintilla=$3
megabytes=${4:-100}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$editor/bench
mkdir -p "$work"
log=$work/corpus-$megabytes.log
[ -s "$log" ] || "$native/bench/chromasift-corpus" --size="$megabytes" >"$log"

loader=wine
if file -b "$editor/NPPChromasift.dll" | grep -q x86-64; then
    loader=$(command -v wine64 || echo /usr/lib/wine/wine64)
fi
"$here/plugin/testhost/wine-prefix.sh" "$editor/wineprefix" "$loader" >/dev/null
# The option file of a former run must not turn auto-colouring off.
rm -f "$work/NPPChromasift.conf"
cd "$work"
results=$("$here/plugin/testhost/wine-run.sh" "$editor/wineprefix" "$loader" \
    "$editor/plugin/scihost/scihost.exe" "$scintilla" "$editor/NPPChromasift.dll" "$log" bench)
if grep -q FAIL <<<"$results"; then
    echo "$results" >&2
    exit 1
fi
value() { awk -v name="$1" '$1 == "bench" && $2 == name { print $3 }' <<<"$results"; }
ms() { awk -v s="$(value "$1")" 'BEGIN { printf "%.0f ms", s * 1000 }'; }

echo "Log: $(value document_mb) MB ($(wc -l <"$log") lines), fastest of 3 runs, $(basename "$editor")"
echo
echo "| step | time |"
echo "|---|---:|"
echo "| loading it into the component (the editor's own work) | $(ms load_s) |"
echo "| activation to the first coloured screen | $(ms first_coloured_screen_s) |"
echo "| jump to the end, last screen coloured | $(ms jump_to_end_s) |"
echo "| the same jump in an uncoloured document | $(ms jump_to_end_uncoloured_s) |"
echo "| one character typed on the last screen, recoloured | $(ms edit_insert_s) |"
echo "| that character deleted, recoloured | $(ms edit_delete_s) |"
echo
echo "| memory | MB |"
echo "|---|---:|"
echo "| the component with the log loaded | $(value component_memory_mb) |"
echo "| added by the colouring after the jump to the end | $(value colour_memory_mb) |"
