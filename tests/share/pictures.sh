#!/usr/bin/env bash
# The pictures in share/linux and the Windows ones in share/windows are the ones
# share/linux/make-pictures.py draws today: a change to the drawing that was not run, or a
# picture edited by hand, shows here.
#   pictures.sh SHARE_LINUX_DIR
set -uo pipefail
pictures=$(realpath "$1")
windows=$(realpath "$pictures/../windows")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/linux" && cd "$work/linux" || exit 1
python3 "$pictures/make-pictures.py" || { echo "FAIL: make-pictures.py" >&2; exit 1; }
drawn=$(find . -type f | sort)
expected=$(printf '%s\n' ./cvr30conv.png ./logo.png ./icons/hicolor/scalable/apps/cvr30conv.svg \
    ./icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/cvr30conv.png | sort)
[ "$drawn" = "$expected" ] || { echo "FAIL: the script drew: $drawn" >&2; exit 1; }
[ "$(cd .. && find windows -type f | sort)" = "$(printf '%s\n' windows/cvr30conv.ico windows/logo.bmp)" ] ||
    { echo "FAIL: the script drew other Windows pictures than cvr30conv.ico and logo.bmp" >&2; exit 1; }
failed=0
for picture in $drawn; do
    cmp "$picture" "$pictures/$picture" || { echo "FAIL: $picture differs" >&2; failed=1; }
done
for picture in cvr30conv.ico logo.bmp; do
    cmp "../windows/$picture" "$windows/$picture" || { echo "FAIL: windows/$picture differs" >&2; failed=1; }
done
exit $failed
