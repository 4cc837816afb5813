#!/usr/bin/env bash
# Pictures of the main windows for the README, taken under a virtual X server
# (Xvfb) at 1366x768 by the window test that opens every window of the frame.
#   scripts/screenshots.sh [folder]     (default docs/capturas)
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/capturas}"
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target ui_Pantalla_test
mkdir -p "$out"
rm -f "$out"/*.png
TALOMIR_CAPTURAS="$(cd "$out" && pwd)" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1366x768x24" build/ui_Pantalla_test everyWindowFitsAndShowsWhole
ls "$out"
