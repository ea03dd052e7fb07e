#!/bin/sh
# Sets up the build's own wine prefix for the plug-in tests, once: no display (null graphics
# driver) and no crash dialog, which would wait forever for a click nobody makes.
# Usage: wine-prefix.sh PREFIX WINE_LOADER
set -eu
prefix=$1
loader=$2

. "$(dirname "$0")/wine-env.sh"

# Keeps the server up between the tests; status 2 means one is running for this prefix already.
# No child gets a copy of the lock (descriptor 9): a server that outlives this script must not
# hold it.
start_server() {
    status=0
    wineserver -p60 </dev/null >/dev/null 2>&1 9>&- || status=$?
    [ "$status" -eq 0 ] || [ "$status" -eq 2 ]
}

mkdir -p "$prefix"
exec 9>"$prefix.lock"
flock -x 9

if [ ! -f "$prefix/.chromasift-ready" ]; then
    start_server
    "$loader" wineboot -i </dev/null >/dev/null 2>&1 9>&-
    "$loader" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f \
        </dev/null >/dev/null 2>&1 9>&-
    "$loader" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        </dev/null >/dev/null 2>&1 9>&-
    # The settings take effect once the server has saved the registry and started again.
    wineserver -k </dev/null >/dev/null 2>&1 9>&- || true
    wineserver -w </dev/null >/dev/null 2>&1 9>&- || true
    touch "$prefix/.chromasift-ready"
fi
start_server
echo "wine prefix ready: $prefix"
