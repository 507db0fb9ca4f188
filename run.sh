#!/usr/bin/env bash
# Installs what is missing, builds the game and its content, and plays it. Without a display
# the game runs headless for a while and says where its log and screenshots are.
#   ./run.sh [game arguments...]      e.g. ./run.sh /scene Demo.xml
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh

vl_install_packages
vl_build release VoidLancer content
game=build/game/VoidLancer

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$game" "$@"
fi
echo "No display found: running headless."
shots=build/screenshots
mkdir -p "$shots"
"$game" --headless --fixed-step --ticks 300 --screenshot "$shots" --every 30 "$@"
echo "Debug log: build/game/DebugLogs/Debug0000.log"
echo "Screenshots: $shots"
