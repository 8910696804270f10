#!/usr/bin/env bash
# Runs a command on an X server of its own with a window manager, as a desktop has one: Xvfb
# (it picks a free display number itself) and openbox. Both end with the command, whose exit
# status this script ends with. The screen is 1280 x 1024 unless --screen gives its size.
#   on-xvfb.sh [--screen WIDTHxHEIGHT] COMMAND [ARGUMENT...]
set -uo pipefail
screen=1280x1024
if [ "${1:-}" = --screen ]; then
    screen=$2
    shift 2
fi
command -v Xvfb >/dev/null && command -v openbox >/dev/null ||
    { echo "on-xvfb.sh: Xvfb and openbox are needed (apt-get install xvfb openbox)" >&2; exit 1; }
work=$(mktemp -d)
server=
manager=
cleanup() {
    [ -n "$manager" ] && kill "$manager" 2>/dev/null
    [ -n "$server" ] && kill "$server" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
server=$!
read -r number <"$work/display" || { echo "on-xvfb.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"
openbox --sm-disable >/dev/null 2>&1 &
manager=$!
# openbox is ready once it has taken the screen: it then names itself on the root window.
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done
"$@"
