#!/usr/bin/env bash
# Fetches the source of utf8proc (Debian's utf8proc source package) into a cache folder, once: the
# Windows cross builds compile it into the core, as Debian ships no mingw-w64 build of it. apt needs
# a deb-src entry for it: one is derived from the machine's own Debian sources file (same URIs,
# suites and keys), so no host is named here.
# Usage: fetch-utf8proc.sh [--check] [CACHE]   (default /var/cache/chromasift); prints the source
# folder. With --check it only tells whether the source is there.
set -euo pipefail
# shellcheck source=tools/deb-src.sh
source "$(dirname "$0")/deb-src.sh"
check=false
if [[ "${1:-}" == "--check" ]]; then
    check=true
    shift
fi
cache=${1:-/var/cache/chromasift}

found() {
    local file
    file=$(find "$cache/utf8proc" -maxdepth 2 -name utf8proc_data.c 2>/dev/null | head -n 1)
    [[ -n "$file" ]] && dirname "$file"
}

if folder=$(found); then
    echo "$folder"
    exit 0
fi
if $check; then
    exit 1
fi

ensure_deb_src fetch-utf8proc

mkdir -p "$cache/utf8proc"
cd "$cache/utf8proc"
apt-get source -qq utf8proc >/dev/null 2>&1
found
