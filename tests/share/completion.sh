#!/usr/bin/env bash
# The bash completion of cvr30convert, loaded as bash-completion loads it, completes options,
# folders after -o and --output-dir (also as --output-dir=DIR), CSV files and folders after
# --report, and files for FILE:
#   completion.sh COMPLETION
set -uo pipefail
completion=$(realpath "$1")
framework=/usr/share/bash-completion/bash_completion
[ -r "$framework" ] || { echo "FAIL: $framework is missing (package bash-completion)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/reports" && : >"$work/cfgtxtfile" && : >"$work/notes.txt" && : >"$work/old.csv"
cd "$work" || exit 1

# shellcheck disable=SC1090
. "$framework"
# shellcheck disable=SC1090
. "$completion"

complete_line() {  # complete_line WORD...: what TAB after the last word offers, sorted, one a line
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _cvr30convert cvr30convert "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort
}

failed=0
while IFS='|' read -r line expected; do
    read -r -a words <<<"$line"
    [[ $line == *' ' ]] && words+=("")  # the cursor after a blank: an empty word to complete
    actual=$(complete_line "${words[@]}" | paste -sd ' ')
    if [ "$actual" != "$expected" ]; then
        echo "FAIL: '$line' completes to '$actual', expected '$expected'" >&2
        failed=1
    fi
done <<'CASES'
cvr30convert --ou|--output-dir
cvr30convert --ver|--verbose --version
cvr30convert -|--dry-run --fetch --help --output-dir --report --strict --verbose --version -h -n -o -v
cvr30convert --rep|--report
cvr30convert --report |old.csv reports
cvr30convert --report=o|old.csv
cvr30convert -o |reports
cvr30convert --output-dir re|reports
cvr30convert --output-dir=re|reports
cvr30convert --output-dir=|reports
cvr30convert --strict=|
cvr30convert -v cfg|cfgtxtfile
cvr30convert |cfgtxtfile notes.txt old.csv reports
cvr30convert --help |
CASES
exit $failed
