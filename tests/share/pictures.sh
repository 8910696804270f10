#!/usr/bin/env bash
# The pictures in share/linux and the Windows icon in share/windows are the ones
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
[ "$(cd .. && find windows -type f)" = windows/cvr30conv.ico ] ||
    { echo "FAIL: the script drew no windows/cvr30conv.ico alone" >&2; exit 1; }
failed=0
for picture in $drawn; do
    cmp "$picture" "$pictures/$picture" || { echo "FAIL: $picture differs" >&2; failed=1; }
done
cmp ../windows/cvr30conv.ico "$windows/cvr30conv.ico" ||
    { echo "FAIL: windows/cvr30conv.ico differs" >&2; failed=1; }
exit $failed
