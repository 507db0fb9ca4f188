#!/usr/bin/env bash
# Headless ticks per second of the built game, start-up excluded: two runs that differ only in
# their tick count, in private copies of the game folder; the difference in ticks over the
# difference in wall time. Each pair is run three times and the best rate kept.
#   bench/headless-ticks.sh [game arguments...]     e.g. bench/headless-ticks.sh --autopilot
# GAME_DIR (default build/game), SHORT (default 300) and LONG (default 6300) override.
set -euo pipefail
game_dir=$(realpath "${GAME_DIR:-$(dirname "$0")/../build/game}")
short=${SHORT:-300}
long=${LONG:-6300}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Seconds the game takes to run `ticks` ticks from a fresh per-user folder.
run_seconds() {
    local ticks=$1
    shift
    local dir="$work/run$ticks"
    rm -rf "$dir"
    mkdir -p "$dir/DebugLogs"
    for entry in "$game_dir"/*; do
        case "$(basename "$entry")" in DebugLogs | VoidLancer) ;; *) ln -s "$entry" "$dir/" ;; esac
    done
    cp "$game_dir/VoidLancer" "$dir/"
    local start end
    start=$(date +%s.%N)
    (cd "$dir" && env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" \
        ./VoidLancer --headless --fixed-step --ticks "$ticks" "$@" > "$dir/out.txt" 2>&1)
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

best=0
for attempt in 1 2 3; do
    t_short=$(run_seconds "$short" "$@")
    t_long=$(run_seconds "$long" "$@")
    rate=$(awk -v s="$short" -v l="$long" -v a="$t_short" -v b="$t_long" 'BEGIN { print (l - s) / (b - a) }')
    printf '%d ticks: %.2f s, %d ticks: %.2f s -> %.0f ticks/s\n' "$short" "$t_short" "$long" "$t_long" "$rate"
    best=$(awk -v r="$rate" -v b="$best" 'BEGIN { print (r > b) ? r : b }')
done
printf 'best: %.0f ticks/s (%.0f x real time) with: %s\n' "$best" "$(awk -v b="$best" 'BEGIN { print b / 30 }')" "${*:-no arguments}"
