#!/bin/sh
# Runs one Windows program of the build under wine in the build's prefix, without a display.
# Usage: wine-run.sh PREFIX WINE_LOADER PROGRAM [ARGUMENT...]
set -u
prefix=$1
loader=$2
shift 2

. "$(dirname "$0")/wine-env.sh"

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
