#!/bin/sh
# Runs one Windows program of the build under wine in the build's prefix, without a display.
# Usage: wine-run.sh PREFIX WINE_LOADER PROGRAM [ARGUMENT...]
set -u
prefix=$1
loader=$2
shift 2

if ! command -v "$loader" >/dev/null 2>&1; then
    if [ -n "${CI:-}" ]; then
        echo "FAIL: $loader not found; the plug-in tests need wine" >&2
        exit 1
    fi
    echo "SKIP: $loader not found; install wine to run the plug-in tests"
    exit 77
fi

export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
export WINELOADER="$(command -v "$loader")"
unset DISPLAY WAYLAND_DISPLAY

# wine's helper processes inherit the output descriptors and keep them open, so the program's
# output goes through files and is copied out when it ends.
output=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT
# A shared lock: runs go in parallel, but not during a set-up. wine gets no copy of it.
exec 9>"$prefix.lock"
flock -s 9
"$loader" "$@" </dev/null >"$output" 2>"$errors" 9>&-
status=$?
cat "$output"
cat "$errors" >&2
exit "$status"
