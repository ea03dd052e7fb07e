#!/usr/bin/env bash
# Fetches the source of the editing component (Scintilla, in Debian's scite source package) into
# a cache folder, once (see deb-src.sh).
# Usage: fetch-scintilla.sh [--check] [CACHE]   (default /var/cache/chromasift); prints the source
# folder. With --check it only tells whether the source is there.
set -euo pipefail
# shellcheck source=tools/deb-src.sh
source "$(dirname "$0")/deb-src.sh"

found() {
    local makefile
    makefile=$(find "$cache/scite" -maxdepth 4 -path '*/scintilla/win32/makefile' 2>/dev/null | head -n 1)
    [[ -n "$makefile" ]] && dirname "$(dirname "$makefile")"
}

fetch_source fetch-scintilla scite "$@"
