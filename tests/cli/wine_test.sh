#!/usr/bin/env bash
# Runs chromasift.exe under wine on one fixture and compares every result with the native tool's.
# Usage: wine_test.sh CHROMASIFT_EXE NATIVE_CHROMASIFT FIXTURE WINEPREFIX
set -euo pipefail

exe=$(realpath "$1")
native=$(realpath "$2")
fixture=$(realpath "$3")
export WINEPREFIX=$(realpath -m "$4")
export WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
unset DISPLAY

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$fixture" build.log
failures=0

check() {  # check NAME CONDITION...
    local name=$1
    shift
    if "$@"; then
        echo "ok   $name"
    else
        echo "FAIL $name"
        failures=$((failures + 1))
    fi
}

# wine's helper processes keep the stderr they inherit open: send it to a file, read no stdin.
wine_run() {  # wine_run STDOUT_FILE STDIN_FILE ARGUMENTS...; sets status
    local out=$1 in=$2
    shift 2
    status=0
    # A crash would wait for a debugger dialog nobody sees: give up after two minutes.
    timeout 120 wine "$exe" "$@" <"$in" >"$out" 2>>wine.err || status=$?
}

mkdir -p "$WINEPREFIX"
wine_run version.out /dev/null -V
check "version: exit 0" [ "$status" = 0 ]
check "version: the text" grep -qx 'chromasift 1.1' version.out

for format in text html rtf html32; do
    wine_run "wine.$format" /dev/null -f "$format" build.log
    "$native" -f "$format" build.log >"native.$format"
    check "$format from a file: exit 0" [ "$status" = 0 ]
    check "$format from a file: same bytes as the native tool" cmp -s "wine.$format" "native.$format"
done

# Several threads, which Windows does not take by default: the blocks cut from the file's stream,
# their output held in large aligned chunks, and written in order.
while [ "$(stat -c %s big.log 2>/dev/null || echo 0)" -lt 9000000 ]; do cat build.log >>big.log; done
wine_run threads.html /dev/null -j 3 -f html big.log
"$native" -j 1 -f html big.log >native-threads.html
check "html on three threads: exit 0" [ "$status" = 0 ]
check "html on three threads: same bytes as one thread" cmp -s threads.html native-threads.html

# NUL is the null device in every folder, whatever its case or extension: written in place,
# with nothing created beside it.
for device in NUL nul nul.html; do
    before=$(ls -A | sort)
    wine_run /dev/null /dev/null -f html -o "$device" build.log
    check "-o $device: exit 0" [ "$status" = 0 ]
    check "-o $device: nothing created" [ "$(ls -A | sort)" = "$before" ]
done

wine_run stdin.html build.log -f html
"$native" -f html <build.log >native-stdin.html
check "html from standard input: same bytes (binary mode, no CR LF)" cmp -s stdin.html native-stdin.html

printf 'precious\n' >existing.rtf
wine_run /dev/null /dev/null -f rtf -o existing.rtf build.log
check "an existing output is replaced" cmp -s existing.rtf native.rtf
check "nothing is left beside it" [ "$(ls -A | grep -c '^\.existing')" = 0 ]

printf 'precious\n' >kept.html
wine_run /dev/null /dev/null -f html -o kept.html missing.log
check "a missing input: exit 1" [ "$status" = 1 ]
check "a missing input: the output keeps its content" grep -qx precious kept.html
check "a missing input: the reason" grep -q "chromasift: cannot open 'missing.log'" wine.err

wine_run /dev/null /dev/null --page-size=A4
check "a usage error: exit 2" [ "$status" = 2 ]

wineserver -k 2>/dev/null || true
if [ "$failures" != 0 ]; then
    echo "$failures check(s) failed; wine's standard error:"
    cat wine.err
    exit 1
fi
echo "chromasift.exe under wine: all checks passed"
