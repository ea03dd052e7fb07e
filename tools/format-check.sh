#!/usr/bin/env bash
# Checks that every committed C and C++ source file is formatted as the committed .clang-format
# says. Lists the files that are not, with the command that formats them; exit status 1 then.
#   tools/format-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
# The style is that of clang-format 14 (Debian 12's); other versions format some lines otherwise.
format=${CLANG_FORMAT:-clang-format-14}

if ! command -v "$format" >/dev/null 2>&1; then
    echo "format-check: $format not found (bash .ci/install-deps installs it)" >&2
    exit 1
fi
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "format-check: not a git checkout, so there is no list of committed files" >&2
    exit 1
fi

unformatted=()
while IFS= read -r -d '' file; do
    # A file deleted in the work tree but not yet in the index has nothing to check.
    [ -f "$file" ] || continue
    if ! "$format" --style=file --dry-run --Werror "$file" >/dev/null 2>&1; then
        unformatted+=("$file")
    fi
done < <(git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.cxx' '*.h' '*.hh' '*.hpp' '*.hxx')

if [ ${#unformatted[@]} -eq 0 ]; then
    echo "format-check: every C/C++ source file is formatted"
    exit 0
fi
echo "format-check: ${#unformatted[@]} file(s) not formatted as .clang-format says:" >&2
printf '  %s\n' "${unformatted[@]}" >&2
echo "format them with:" >&2
echo "  $format -i ${unformatted[*]}" >&2
exit 1
