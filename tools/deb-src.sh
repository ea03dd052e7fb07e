# shellcheck shell=bash
# Sourced by the fetch scripts: fetches a Debian source package into a cache folder, once. apt
# needs a deb-src entry for it: one is derived from the machine's own Debian sources file (same
# URIs, suites and keys), so no host is named here.

# ensure_deb_src NAME: makes sure apt knows where Debian's source packages are. NAME is the
# calling script's, for its error message.
ensure_deb_src() {
    local source_list=/etc/apt/sources.list.d/chromasift-deb-src.sources debian_sources
    if grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources; then
        return 0
    fi
    debian_sources=$(grep -ls '^URIs:.*debian' /etc/apt/sources.list.d/*.sources | head -n 1 || true)
    if [[ -z "$debian_sources" ]]; then
        echo "$1: no Debian .sources file in /etc/apt/sources.list.d" >&2
        return 1
    fi
    sed 's/^Types:.*/Types: deb-src/' "$debian_sources" >"$source_list"
    apt-get update -qq
}

# fetch_source NAME PACKAGE [--check] [CACHE]: prints the source folder that the caller's found()
# finds below $cache/PACKAGE (CACHE, default /var/cache/chromasift), fetching the package there
# first when it is missing. With --check it only tells, by its status, whether it is there.
fetch_source() {
    local name=$1 package=$2 check=false folder
    shift 2
    if [[ "${1:-}" == "--check" ]]; then
        check=true
        shift
    fi
    cache=${1:-/var/cache/chromasift}
    if folder=$(found); then
        echo "$folder"
        return 0
    fi
    if $check; then
        return 1
    fi
    ensure_deb_src "$name"
    mkdir -p "$cache/$package"
    (cd "$cache/$package" && apt-get source -qq "$package" >/dev/null 2>&1)
    found
}
