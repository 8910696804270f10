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
