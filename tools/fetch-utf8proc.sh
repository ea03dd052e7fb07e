#!/usr/bin/env bash
# Fetches the source of utf8proc (Debian's utf8proc source package) into a cache folder, once (see
# deb-src.sh): the Windows cross builds compile it into the core, as Debian ships no mingw-w64
# build of it.
# Usage: fetch-utf8proc.sh [--check] [CACHE]   (default /var/cache/chromasift); prints the source
# folder. With --check it only tells whether the source is there.
set -euo pipefail
# shellcheck source=tools/deb-src.sh
source "$(dirname "$0")/deb-src.sh"

found() {
    local file
    file=$(find "$cache/utf8proc" -maxdepth 2 -name utf8proc_data.c 2>/dev/null | head -n 1)
    [[ -n "$file" ]] && dirname "$file"
}

fetch_source fetch-utf8proc utf8proc "$@"
