#!/usr/bin/env bash
# Makes the Windows installer from this build folder (cpack -G NSIS), installs it silently into
# a wine configuration of its own, checks what it put where, starts both installed programs
# once (the converter converts the installed example; the window shows its help box and its
# window and ends), then runs the uninstaller silently and checks that nothing of it is left:
#   windows_setup_check.sh BUILD_DIR WINE64 WINDOW_PROGRAM_TESTS EXPECTED_DIR VERSION WORK_DIR
set -uo pipefail
build=$1 wine=$2 program_tests=$3 expected=$4 version=$5 work=$6
here=$(cd "$(dirname "$0")" && pwd)
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

rm -rf "$work" && mkdir -p "$work" || exit 1
cpack -G NSIS --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; echo "FAIL: cpack -G NSIS" >&2; exit 1; }
setup=$work/packages/cvr30conv-$version-win64-setup.exe
[ -f "$setup" ] || { echo "FAIL: no $setup" >&2; exit 1; }
file "$setup" | grep -q 'PE32+ executable' || fail "the installer is not a 64-bit program"

# A configuration of its own, and no desktop entries in $HOME for what it installs.
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
wineserver=$(dirname "$(readlink -f "$wine")")/wineserver64
[ -x "$wineserver" ] || wineserver=$(dpkg -L wine64 | grep '/wineserver64$' | head -1)
touch "$work/before-install"
"$wine" wineboot --init >/dev/null 2>&1
"$wine" "$setup" /S || fail "the installer ended with $?"
"$wineserver" -w

root=$WINEPREFIX/drive_c
program_files="$root/Program Files/cvr30conv"
for file in cvr30conv.exe cvr30convert.exe README-windows.txt LICENSE.txt cfgtxtfile Uninstall.exe; do
    [ -f "$program_files/$file" ] || fail "not installed: Program Files/cvr30conv/$file"
done
menu="$root/ProgramData/Microsoft/Windows/Start Menu/Programs/cvr30conv"
shortcut=$menu/cvr30conv.lnk
if [ -f "$shortcut" ]; then
    # The shortcut starts the window in the user's own Documents folder, never in Program Files.
    python3 - "$shortcut" <<'PY' || fail "the shortcut does not start cvr30conv.exe in %USERPROFILE%\\Documents"
import sys
data = open(sys.argv[1], "rb").read()
wanted = ["%USERPROFILE%\\Documents", "cvr30conv.exe"]
sys.exit(0 if all(w.encode("utf-16-le") in data or w.encode() in data for w in wanted) else 1)
PY
else
    fail "no Start-menu shortcut cvr30conv/cvr30conv.lnk"
fi
[ -f "$menu/Uninstall.lnk" ] || fail "no Start-menu shortcut of the uninstaller"

# The installed converter converts the installed example into the folder it runs in.
mkdir -p "$work/run" && cd "$work/run" || exit 1
"$wine" 'C:\Program Files\cvr30conv\cvr30convert.exe' 'C:\Program Files\cvr30conv\cfgtxtfile' \
    >"$work/convert.out" 2>&1 || fail "the installed cvr30convert.exe: $(cat "$work/convert.out")"
for file in cvr50users.csv cvr50inboundroutes.csv cvr50Administrators.txt; do
    cmp -s "$file" "$expected/$file" || fail "the installed converter's $file differs"
done
# The installed window starts with its help box and its window, and ends when it is closed.
CVR30_WINDOW_UNDER_TEST='C:\Program Files\cvr30conv\cvr30conv.exe' \
    "$here/../support/on-xvfb.sh" "$wine" "$program_tests" \
    --gtest_filter='*StartsWithTheHelpBoxThenItsWindowAndEndsWhenClosed' >"$work/window.out" 2>&1 ||
    { cat "$work/window.out" >&2; fail "the installed cvr30conv.exe"; }
grep -q '\[  PASSED  \] 1 test' "$work/window.out" || fail "the installed window's test did not run"
cd "$work" || exit 1

"$wine" 'C:\Program Files\cvr30conv\Uninstall.exe' /S || fail "the uninstaller ended with $?"
"$wineserver" -w  # the uninstaller goes on in a copy of itself; the registry is then on disk
[ ! -e "$program_files" ] || fail "left in Program Files: $(ls -A "$program_files")"
[ ! -e "$menu" ] || fail "left in the Start menu: $(ls -A "$menu")"
if grep -qi -e corvindex -e cvr30conv "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg"; then
    fail "left in the registry: $(grep -i -e corvindex -e cvr30conv "$WINEPREFIX"/*.reg | head -5)"
fi
left=$(find "$HOME/.local/share/applications" "$HOME/Desktop" -newer "$work/before-install" 2>/dev/null)
[ -z "$left" ] || fail "desktop entries in \$HOME: $left"
exit $failed
