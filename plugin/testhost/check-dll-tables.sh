#!/bin/sh
# Checks the DLL's tables as the editor sees them: it imports only Windows' own DLLs (no compiler
# runtime, which the plug-in folder does not have), and exports exactly the plug-in functions,
# under their undecorated names.
# Usage: check-dll-tables.sh OBJDUMP DLL EXPORT...
set -eu
objdump=$1
dll=$2
shift 2

tables=$("$objdump" -p "$dll")
status=0

imports=$(printf '%s\n' "$tables" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'a-z' 'A-Z' | sort)
for import in $imports; do
    case "$import" in
        KERNEL32.DLL | USER32.DLL | SHELL32.DLL | COMDLG32.DLL | MSVCRT.DLL) ;;
        *) echo "FAIL: $dll imports $import"; status=1 ;;
    esac
done

# The export table lists "[ordinal] name" lines after "[Ordinal/Name Pointer] Table".
exports=$(printf '%s\n' "$tables" |
    sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' |
    sort)
expected=$(printf '%s\n' "$@" | sort)
if [ "$exports" != "$expected" ]; then
    echo "FAIL: $dll exports:"
    printf '  %s\n' $exports
    echo "expected:"
    printf '  %s\n' $expected
    status=1
fi

[ "$status" -ne 0 ] || echo "ok: imports $(echo $imports); exports $(echo $exports)"
exit "$status"
