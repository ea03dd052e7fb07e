#!/usr/bin/env bash
# Records real progress output under `script -q` into fixtures/: curl -#, wget's bar, git clone
# --progress and dd status=progress, each fed from this machine (a local HTTP server on the
# loopback address, a local repository), and full-screen programs on the alternate screen (vim,
# less). Run by hand to renew the recordings; the comparison with the terminal emulator reads the
# files committed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$here/fixtures
work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$out"

head -c 3000000 /dev/urandom >"$work/blob.bin"
port=$((20000 + RANDOM % 20000))
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work" >/dev/null 2>&1 &
server=$!
for _ in $(seq 50); do
    curl -s -o /dev/null "http://127.0.0.1:$port/" && break
    sleep 0.1
done

record() {
    local name=$1
    shift
    script -q -c "stty cols 100; $*" "$out/$name.log" >/dev/null
}

record curl "curl -# --limit-rate 1000k -o /dev/null http://127.0.0.1:$port/blob.bin"
record wget "wget --progress=bar:force --limit-rate=1000k -O /dev/null http://127.0.0.1:$port/blob.bin"

git init -q "$work/repo"
for k in $(seq 300); do
    head -c 20000 /dev/urandom | base64 >"$work/repo/file$k"
done
git -C "$work/repo" add -A
git -C "$work/repo" -c user.name=t -c user.email=t@localhost commit -qm files
record git-clone "git clone --progress --no-local $work/repo $work/clone"

record dd "dd if=/dev/zero bs=1M count=1500 status=progress | (sleep 2; cat >/dev/null)"

# Full-screen programs in a terminal of 30 rows whose terminfo entry (xterm's) switches to the
# alternate screen with ?1049h: `keys` are typed after a second, and the terminal stays open a
# second longer. vim and less quit and the main screen comes back; vim killed leaves the log on
# the alternate screen, as a session cut short does.
fullscreen() {
    local name=$1 keys=$2
    shift 2
    (sleep 1; printf '%s' "$keys"; sleep 1) |
        TERM=xterm script -q -c "stty cols 100 rows 30; $*" "$out/$name.log" >/dev/null
}

cat >"$work/hello.c" <<'C'
#include <stdio.h>

/* Prints a greeting and the arguments. */
int main(int argc, char **argv) {
    printf("hello\n");
    for (int i = 1; i < argc; ++i) {
        printf("%d: %s\n", i, argv[i]);
    }
    return 0;
}
C
seq 1 60 | sed 's/^/line /' >"$work/lines.txt"
vim="vim -u NONE -i NONE -n -c 'syntax on'"
fullscreen vim "" "cd $work; echo before; $vim -c redraw -c q hello.c; echo after"
fullscreen less q "cd $work; echo before; less lines.txt; echo after"
fullscreen vim-killed "" "cd $work; echo before; timeout -s KILL 0.5 $vim hello.c"
