#!/usr/bin/env bash
# Runs a program on a virtual X screen of 1366x768 with a window manager (twm),
# which frames windows some moments after they show, as a desktop does:
#   scripts/under-window-manager.sh build/ui_Preview_test previewOpensInsideTheScreenAtItsPlace
# Exits 77 (skipped) when Xvfb or twm is missing.
set -uo pipefail
command -v xvfb-run >/dev/null && command -v twm >/dev/null || { echo "xvfb-run or twm missing"; exit 77; }
inner='twm -f /dev/null >/dev/null 2>&1 & wm=$!; sleep 1; "$@"; rc=$?; kill $wm; exit $rc'
QT_QPA_PLATFORM=xcb exec xvfb-run -a -s "-screen 0 1366x768x24" bash -c "$inner" bash "$@"
