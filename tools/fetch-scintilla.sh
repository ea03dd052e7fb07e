#!/usr/bin/env bash
# Fetches the source of the editing component (Scintilla, in Debian's scite source package) into
# a cache folder, once. apt needs a deb-src entry for it: one is derived from the machine's own
# Debian sources file (same URIs, suites and keys), so no host is named here.
# Usage: fetch-scintilla.sh [--check] [CACHE]   (default /var/cache/chromasift); prints the source
# folder. With --check it only tells whether the source is there.
set -euo pipefail
check=false
if [[ "${1:-}" == "--check" ]]; then
    check=true
    shift
fi
cache=${1:-/var/cache/chromasift}
source_list=/etc/apt/sources.list.d/chromasift-deb-src.sources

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

if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources; then
    debian_sources=$(grep -ls '^URIs:.*debian' /etc/apt/sources.list.d/*.sources | head -n 1 || true)
    if [[ -z "$debian_sources" ]]; then
        echo "fetch-scintilla: no Debian .sources file in /etc/apt/sources.list.d" >&2
        exit 1
    fi
    sed 's/^Types:.*/Types: deb-src/' "$debian_sources" >"$source_list"
    apt-get update -qq
fi

mkdir -p "$cache/scite"
cd "$cache/scite"
apt-get source -qq scite >/dev/null
found
