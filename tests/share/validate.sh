#!/usr/bin/env bash
# The files that ship beside the programs pass the checkers that packagers and software centres
# run, and carry the project's one version:
#   validate.sh SOURCE_DIR SHARE_BUILD_DIR VERSION WITH_WINDOW
set -euo pipefail
source_dir=$1 built=$2 version=$3 with_window=$4
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

# man --warnings prints its complaints on stderr and still exits 0.
pages=(cvr30convert)
[ "$with_window" = ON ] && pages+=(cvr30conv)
for page in "${pages[@]}"; do
    [ -s "$built/$page.1.gz" ] || fail "$page.1.gz was not written"
    complaints=$(MANWIDTH=80 man --warnings -l "$built/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$complaints" ] || fail "man --warnings on $page(1): $complaints"
    footer=$(MANWIDTH=80 man -l "$built/$page.1.gz" 2>/dev/null | tail -n 1)
    [[ $footer == *"cvr30conv $version"* ]] || fail "$page(1) does not name version $version: $footer"
    # groff's every warning, as a packager's check would show it.
    complaints=$(groff -man -Tutf8 -ww -z "$built/$page.1" 2>&1)
    [ -z "$complaints" ] || fail "groff -ww on $page(1): $complaints"
    # Each line of a literal block (a command to type) is a line of its own on the screen.
    # (Text indented by a tab alone is filled: two commands would run together on one line.)
    rendered=$(MANWIDTH=80 man -l "$built/$page.1.gz" 2>/dev/null | sed 's/^ *//')
    literal=0
    while IFS= read -r line; do
        grep -qxF -- "$line" <<<"$rendered" || fail "$page(1) does not show this line alone: $line"
        literal=$((literal + 1))
    done < <(sed -n '/^```$/,/^```$/{/^```$/d;p}' "$source_dir/share/man/$page.1.scd")
    if sed -n '/^# EXAMPLES/,/^# /p' "$source_dir/share/man/$page.1.scd" | grep -q "^$(printf '\t')"; then
        fail "$page(1): EXAMPLES holds text indented by a tab, not a literal block"
    fi
    [ "$page" != cvr30convert ] || [ "$literal" -ge 4 ] || fail "$page(1): $literal literal lines"
done

changelog_version=$(dpkg-parsechangelog -l "$source_dir/share/deb/changelog" -S Version)
[ "$changelog_version" = "$version" ] ||
    fail "share/deb/changelog's newest entry is $changelog_version, the project is $version"

if [ "$with_window" = ON ]; then
    desktop-file-validate "$source_dir/share/linux/cvr30conv.desktop" || fail "desktop-file-validate"
    metainfo=$built/org.example.cvr30conv.metainfo.xml
    appstreamcli validate --no-net --pedantic "$metainfo" >&2 || fail "appstreamcli validate"
    grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\"/>" "$metainfo" ||
        fail "the metainfo file lacks the release $version with a date"
fi
exit $failed
