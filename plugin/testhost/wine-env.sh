# Sourced by the wine scripts with $prefix and $loader set: checks for the loader (a failure in CI,
# a skip elsewhere) and sets up the environment for a run without a display in that prefix.

if ! command -v "$loader" >/dev/null 2>&1; then
    if [ -n "${CI:-}" ]; then
        echo "FAIL: $loader not found; the plug-in tests need wine" >&2
        exit 1
    fi
    echo "SKIP: $loader not found; install wine to run the plug-in tests"
    exit 77
fi

# No Mono or Gecko prompts, no debug output, no display.
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
export WINELOADER="$(command -v "$loader")"
unset DISPLAY WAYLAND_DISPLAY
