#!/usr/bin/env bash
# Runs a program on a virtual X screen of 1366x768 with a window manager (openbox),
# which frames windows some moments after they show, as a desktop does:
#   scripts/under-window-manager.sh build/ui_Preview_test previewOpensInsideTheScreenAtItsPlace
# Exits 77 (skipped) when Xvfb or openbox is missing.
set -uo pipefail
command -v xvfb-run >/dev/null && command -v openbox >/dev/null || { echo "xvfb-run or openbox missing"; exit 77; }
inner='openbox >/dev/null 2>&1 & wm=$!; sleep 1; "$@"; rc=$?; kill $wm; exit $rc'
QT_QPA_PLATFORM=xcb exec xvfb-run -a -s "-screen 0 1366x768x24" bash -c "$inner" bash "$@"
