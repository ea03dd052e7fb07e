#!/bin/sh
# Runs one Windows program of the build under wine with a display of its own: wine's clipboard
# needs its X11 driver, which the null driver of the other tests lacks. Xvfb serves the display;
# the prefix (its own, with the X11 driver) is set up on first use, and its wine processes end
# with the run, as they are bound to a display that ends too.
# Usage: wine-display-run.sh PREFIX WINE_LOADER PROGRAM [ARGUMENT...]
set -u
prefix=$1
loader=$2
shift 2

. "$(dirname "$0")/wine-env.sh"

if ! command -v Xvfb >/dev/null 2>&1; then
    if [ -n "${CI:-}" ]; then
        echo "FAIL: Xvfb not found; the clipboard test needs a display" >&2
        exit 1
    fi
    echo "SKIP: Xvfb not found; install xvfb to run the clipboard test"
    exit 77
fi

work=$(mktemp -d)
xvfb=
cleanup() {
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$prefix"
# One run at a time in this prefix: each one brings and ends its own display. wine gets no copy.
exec 9>"$prefix.lock"
flock -x 9

# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 8 -nolisten tcp -screen 0 1024x768x24 8>"$work/display" 9>&- \
    >"$work/xvfb.log" 2>&1 &
xvfb=$!
tries=0
until [ -s "$work/display" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 300 ] || ! kill -0 "$xvfb" 2>/dev/null; then
        echo "FAIL: Xvfb did not start" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    sleep 0.1
done
DISPLAY=:$(cat "$work/display")
export DISPLAY

if [ ! -f "$prefix/.chromasift-ready" ]; then
    "$loader" wineboot -i </dev/null >/dev/null 2>&1 9>&-
    "$loader" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        </dev/null >/dev/null 2>&1 9>&-
    # Saved once the server ends.
    wineserver -k </dev/null >/dev/null 2>&1 9>&- || true
    wineserver -w </dev/null >/dev/null 2>&1 9>&- || true
    touch "$prefix/.chromasift-ready"
fi

# wine's helper processes keep the output descriptors open: the output goes through files.
"$loader" "$@" </dev/null >"$work/output" 2>"$work/errors" 9>&-
status=$?
wineserver -k </dev/null >/dev/null 2>&1 9>&-
wineserver -w </dev/null >/dev/null 2>&1 9>&-
cat "$work/output"
cat "$work/errors" >&2
exit "$status"
