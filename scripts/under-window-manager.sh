#!/usr/bin/env bash
# Runs a program on a virtual X screen of 1366x768 with a window manager (twm),
# which frames windows some moments after they show, as a desktop does:
#   scripts/under-window-manager.sh build/ui_Preview_test previewOpensInsideTheScreenAtItsPlace
# Exits 77 (skipped) when Xvfb or twm is missing.
set -uo pipefail
command -v Xvfb >/dev/null && command -v twm >/dev/null || { echo "Xvfb or twm missing"; exit 77; }
dir=$(mktemp -d)
xvfb= wm=
trap 'kill $wm $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
# The server picks a free display itself and names it, so runs side by side never
# take the same one.
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do [ -s "$dir/display" ] && break; sleep 0.1; done
[ -s "$dir/display" ] || { echo "Xvfb did not start"; cat "$dir/xvfb.log"; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' <"$dir/display")"
# twm asks for a click to place a window unless told to place it by itself, and
# would hold the server meanwhile.
printf 'RandomPlacement\nUsePPosition "on"\nNoGrabServer\n' >"$dir/twmrc"
twm -f "$dir/twmrc" >/dev/null 2>&1 &
wm=$!
sleep 1
QT_QPA_PLATFORM=xcb "$@"
