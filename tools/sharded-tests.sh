#!/usr/bin/env bash
# Runs a GoogleTest program in SHARDS processes at once (GoogleTest's own sharding), each
# writing its output to a log beside it; prints the logs of the shards that failed.
#   tools/sharded-tests.sh PROGRAM SHARDS
set -uo pipefail
program=$1
shards=$2
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

pids=()
for ((shard = 0; shard < shards; ++shard)); do
    GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard "$program" --gtest_brief=1 \
        >"$logs/$shard.log" 2>&1 &
    pids+=("$!")
done
failed=0
for ((shard = 0; shard < shards; ++shard)); do
    if ! wait "${pids[$shard]}"; then
        echo "sharded-tests: shard $shard of $shards failed:" >&2
        cat "$logs/$shard.log" >&2
        failed=1
    fi
done
[ "$failed" = 0 ] && echo "sharded-tests: $(basename "$program"): every shard of $shards passed"
exit "$failed"
