#!/usr/bin/env bash
# Fetches the source of the editing component (Scintilla, in Debian's scite source package) into
# a cache folder, once. apt needs a deb-src entry for it: one is derived from the machine's own
# Debian sources file (same URIs, suites and keys), so no host is named here.
# Usage: fetch-scintilla.sh [--check] [CACHE]   (default /var/cache/chromasift); prints the source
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
    local makefile
    makefile=$(find "$cache/scite" -maxdepth 4 -path '*/scintilla/win32/makefile' 2>/dev/null | head -n 1)
    [[ -n "$makefile" ]] && dirname "$(dirname "$makefile")"
}

if folder=$(found); then
    echo "$folder"
    exit 0
fi
if $check; then
    exit 1
fi

ensure_deb_src fetch-scintilla

mkdir -p "$cache/scite"
cd "$cache/scite"
apt-get source -qq scite >/dev/null
found
