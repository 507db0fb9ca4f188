#!/usr/bin/env bash
# Installs what is missing, builds the game and its content, and plays it. Without a display
# the autopilot plays it headless for a while (the attract mode) and the script says where the
# log and the screenshots are.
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
echo "No display found: the autopilot plays (attract mode), headless."
shots=build/screenshots
attract=build/attract # its own saved games and settings, not the player's
rm -rf "$shots" "$attract"
mkdir -p "$shots" "$attract"
XDG_DATA_HOME="$PWD/$attract/data" XDG_CONFIG_HOME="$PWD/$attract/config" \
    "$game" --headless --fixed-step --autopilot --ticks 6000 --screenshot "$shots" --every 150 "$@"
echo "Debug log: build/game/DebugLogs/Debug0000.log"
echo "Screenshots ($(ls "$shots" | wc -l), one every 5 s of game time): $PWD/$shots"
