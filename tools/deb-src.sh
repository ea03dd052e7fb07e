# Sourced by the fetch scripts: makes sure apt knows where Debian's source packages are. A deb-src
# entry is derived from the machine's own Debian sources file (same URIs, suites and keys), so no
# host is named here.
#   ensure_deb_src NAME   NAME is the calling script's, for its error message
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
