#!/usr/bin/env bash
# Headless ticks per second of the built game, start-up excluded: the game run for TICKS ticks
# (default 30000) in a private copy of the game folder with a fresh per-user folder, three
# times; each run says its own speed from its first tick to its last, and the best is kept.
#   bench/headless-ticks.sh [game arguments...]     e.g. bench/headless-ticks.sh --autopilot
# GAME_DIR (default build/game) and TICKS override.
set -euo pipefail
game_dir=$(realpath "${GAME_DIR:-$(dirname "$0")/../build/game}")
ticks=${TICKS:-30000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/DebugLogs"
for entry in "$game_dir"/*; do
    case "$(basename "$entry")" in DebugLogs | VoidLancer) ;; *) ln -s "$entry" "$work/" ;; esac
done
cp "$game_dir/VoidLancer" "$work/"

best=0
for attempt in 1 2 3; do
    rm -rf "$work/data" "$work/config"
    line=$(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$work/config" \
        XDG_DATA_HOME="$work/data" ./VoidLancer --headless --fixed-step --ticks "$ticks" "$@" | grep "ticks/s")
    echo "$line"
    rate=$(echo "$line" | sed -E 's/.*\(([0-9]+) ticks\/s\).*/\1/')
    if [ "$rate" -gt "$best" ]; then best=$rate; fi
done
echo "best: $best ticks/s ($((best / 30)) x real time) with: ${*:-no arguments}"
