#!/usr/bin/env bash
# cvr30conv without a display: --help and --version answer, and a start says why it cannot show
# the window and exits 1 instead of aborting:
#   nodisplay.sh CVR30CONV VERSION
set -euo pipefail
program=$1 version=$2
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

help=$(run --help) || fail "--help exited $?"
grep -q '^usage: cvr30conv' <<<"$help" || fail "--help: $help"
grep -q 'cvr30convert' <<<"$help" || fail "--help does not name the converter: $help"

expected="cvr30conv $version
Copyright (C) 2026 The cvr30conv authors
License MIT: <https://opensource.org/licenses/MIT>.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law."
[ "$(run --version)" = "$expected" ] || fail "--version: $(run --version)"

status=0
err=$(run 2>&1 >/dev/null) || status=$?
[ "$status" = 1 ] || fail "a start without a display exited $status: $err"
grep -q 'no display' <<<"$err" || fail "a start without a display said: $err"
grep -q 'cvr30convert' <<<"$err" || fail "a start without a display does not name the converter"
