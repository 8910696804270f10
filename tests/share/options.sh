#!/usr/bin/env bash
# cvr30convert --help, its manual page and its bash completion name the same options:
#   options.sh CVR30CONVERT MANUAL_PAGE_SOURCE COMPLETION
set -euo pipefail
program=$1 page=$2 completion=$3
failed=0
compare() {  # compare WHAT EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        echo "FAIL: $1 differ:" >&2
        diff <(echo "$2") <(echo "$3") >&2 || true
        failed=1
    fi
}

help=$("$program" --help)
[ -n "$help" ] || { echo "FAIL: --help printed nothing" >&2; exit 1; }
# The usage lines, and each option with its value as the option list spells it.
help_usage=$(sed -n 's/^usage: //p; s/^       \(cvr30convert .*\)/\1/p' <<<"$help")
help_options=$(sed -n 's/^ \{2,6\}\(-[^ ].*\)/\1/p' <<<"$help" | sed 's/  .*//')

# The page's synopsis and option list, without its bold and underline marks.
unmark() { sed 's/[*]//g; s/_\([A-Za-z]*\)_/\1/g'; }
page_usage=$(sed -n '/^# SYNOPSIS/,/^# /s/^\*cvr30convert\*/&/p' "$page" | unmark)
page_options=$(sed -n '/^# OPTIONS/,/^# /s/^\*-/&/p' "$page" | unmark)
compare "the usage lines of --help and the manual page" "$help_usage" "$page_usage"
compare "the options of --help and the manual page" "$help_options" "$page_options"

spellings() { grep -o -- '--\?[a-z][a-z-]*' | sort -u; }
completed=$(sed -n "/compgen -W/,/' --/p" "$completion" | sed "s/.*-W '//; s/' --.*//" | tr ' ' '\n' |
    spellings)
compare "the options of --help and the bash completion" "$(spellings <<<"$help_options")" "$completed"
[ "$(wc -l <<<"$help_options")" -ge 5 ] || { echo "FAIL: too few options read: $help_options" >&2; exit 1; }
exit $failed
