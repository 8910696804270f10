#!/usr/bin/env bash
# Builds the Debian packages from this build folder, checks them with lintian and their control
# fields, unpacks them into a scratch root with dpkg -x and converts the example there:
#   deb_check.sh BUILD_DIR EXAMPLE VERSION WITH_WINDOW WORK_DIR
set -uo pipefail
build=$1 example=$2 version=$3 with_window=$4 work=$5
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

rm -rf "$work" && mkdir -p "$work" || exit 1
cpack --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
packages=(cvr30convert)
[ "$with_window" = ON ] && packages+=(cvr30conv)
expected=$(printf '%s\n' "${packages[@]/%/_${version}_amd64.deb}" | sort)
built=$(cd "$work/packages" && ls -1 -- *.deb | sort)
[ "$built" = "$expected" ] || { echo "FAIL: built '$built', expected '$expected'" >&2; exit 1; }
debs=("${packages[@]/#/$work/packages/}")
debs=("${debs[@]/%/_${version}_amd64.deb}")

# lintian: no error and no warning (its informational tags are shown, not counted).
lintian --display-info --fail-on error,warning "${debs[@]}" 2>&1 | grep -v '^running with root privileges'
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "lintian"

field() { dpkg-deb -f "$work/packages/$1_${version}_amd64.deb" "$2"; }
[[ $(field cvr30convert Depends) == *libc6* ]] || fail "cvr30convert's dependencies were not found"
[[ $(field cvr30convert Depends) != *qt* ]] || fail "cvr30convert depends on Qt: $(field cvr30convert Depends)"
if [ "$with_window" = ON ]; then
    depends=$(field cvr30conv Depends)
    [[ $depends == *"cvr30convert (= $version)"* ]] || fail "cvr30conv does not depend on cvr30convert: $depends"
    [[ $depends == *libqt6widgets6* ]] || fail "cvr30conv's Qt dependency was not found: $depends"
    [ "$(field cvr30conv Recommends)" = "tftp-hpa, xdg-utils" ] ||
        fail "cvr30conv does not recommend tftp-hpa and xdg-utils: $(field cvr30conv Recommends)"
fi

root=$work/root
for deb in "${debs[@]}"; do
    dpkg -x "$deb" "$root" || fail "dpkg -x $deb"
done
for package in "${packages[@]}"; do
    program=$root/usr/bin/$package
    [[ $(file -b "$program") == *", stripped"* ]] || fail "$package is not stripped: $(file -b "$program")"
    [ -s "$root/usr/share/doc/$package/copyright" ] || fail "$package has no copyright file"
    top=$(zcat "$root/usr/share/doc/$package/changelog.gz" | head -n 1)
    [[ $top == "cvr30conv ($version) "* ]] || fail "$package's changelog starts with '$top'"
    complaints=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$package.1.gz" 2>&1 >/dev/null)
    [ -z "$complaints" ] || fail "man --warnings on the installed $package(1): $complaints"
done
if readelf -d "$root/usr/bin/cvr30convert" | grep NEEDED | grep -qi qt; then
    fail "the packaged cvr30convert links Qt"
fi
if [ "$with_window" = ON ]; then
    for size in 16 32 48 64 128 256; do
        icon=$root/usr/share/icons/hicolor/${size}x$size/apps/cvr30conv.png
        [[ $(file -b "$icon") == "PNG image data, $size x $size,"* ]] || fail "icon $icon: $(file -b "$icon")"
    done
    [ -s "$root/usr/share/icons/hicolor/scalable/apps/cvr30conv.svg" ] || fail "no scalable icon"
fi

# The examples that the manual page converts are where it says, and as the repository has them.
examples=$root/usr/share/doc/cvr30convert/examples
for name in cfgtxtfile cfgtxtfile-with-findings; do
    cmp "$(dirname "$example")/$name" "$examples/$name" || fail "the package's example $name"
    zcat "$root/usr/share/man/man1/cvr30convert.1.gz" | grep -qF "/usr/share/doc/cvr30convert/examples/$name" ||
        fail "cvr30convert(1) does not name the example $name"
done
"$root/usr/bin/cvr30convert" -n "$examples/cfgtxtfile-with-findings" >/dev/null 2>&1
[ $? -eq 0 ] || fail "the packaged converter's dry run of the packaged example"

# The converter from the scratch root writes what the build's own converter writes.
mkdir -p "$work/from-package" "$work/from-build"
summary=$("$root/usr/bin/cvr30convert" -o "$work/from-package" "$example") ||
    fail "the packaged cvr30convert failed"
[[ $summary == "Model "*"files written to $work/from-package; 0 findings" ]] || fail "summary: $summary"
"$build/cvr30convert" -o "$work/from-build" "$example" >/dev/null || fail "the built cvr30convert failed"
for file in cvr50users.csv cvr50inboundroutes.csv cvr50Administrators.txt; do
    [ -s "$work/from-package/$file" ] || fail "the packaged converter wrote no $file"
    cmp "$work/from-build/$file" "$work/from-package/$file" || fail "$file differs"
done
[ $failed -eq 0 ] && rm -rf "$work"
exit $failed
