#!/usr/bin/env bash
# The installed game, from an install of the build tree into a temporary prefix:
#   InstallTest.sh readonly BUILD   the game runs from a read-only tree; its logs and caches land
#                                   in the player's XDG folders and a second run reuses the cache
#   InstallTest.sh metadata BUILD   desktop entry and AppStream metainfo validate; icons in place
#   InstallTest.sh manpages BUILD   both man pages render cleanly and list every switch and
#                                   command the programs' --help prints
#   InstallTest.sh fromroot BUILD   the installed link, started from / as the desktop starts it,
#                                   loads every script and the autopilot plays into episode 2
# Exit 77 marks a test skipped (a tool it needs is missing).
set -euo pipefail

mode="$1"
build="$2"
work=$(mktemp -d)
cleanup() {
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

prefix="$work/usr"
cmake --install "$build" --prefix "$prefix" >/dev/null
game="$prefix/share/games/voidlancer"

# Root writes anywhere, read-only bits or not; the runs then drop the capabilities that allow it,
# so they meet the folder as a player would.
as_player=()
if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null || { echo "setpriv is needed to run as root without DAC override"; exit 77; }
    as_player=(setpriv --inh-caps=-dac_override,-dac_read_search --bounding-set=-dac_override,-dac_read_search)
fi

run_readonly() {
    [ -L "$prefix/games/voidlancer" ] || fail "no launcher link in games/"
    [ -x "$prefix/bin/vltool" ] || fail "no vltool in bin/"
    [ -f "$game/VoidLancer.grp" ] || fail "no group file in the game folder"

    # The player's own options raise the log level, so the metrics lookups are logged.
    local data="$work/home/data/Quillon Games/VoidLancer/1.0"
    mkdir -p "$data"
    printf '<Options><iDebugInfoLevel Value="3"/></Options>\n' >"$work/options.xml"
    "$prefix/bin/vltool" xml2lbm "$work/options.xml" "$data/Options.lbm" >/dev/null

    chmod -R a-w "$prefix"
    (cd "$prefix" && find . | sort) >"$work/tree-before.txt"
    local state="$work/home/state" cache="$work/home/cache"
    local log="$state/VoidLancer/DebugLogs/Debug0000.log"
    for pass in 1 2; do
        (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY XDG_STATE_HOME="$state" XDG_CACHE_HOME="$cache" \
            XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
            "${as_player[@]}" "$prefix/games/voidlancer" --headless --fixed-step --ticks 30 >"$work/out$pass.txt" 2>&1) ||
            fail "run $pass exited with $? ($(cat "$work/out$pass.txt"))"
        [ -f "$log" ] || fail "run $pass: no log in $state/VoidLancer/DebugLogs"
        grep -q "Program Started" "$log" || fail "run $pass: log lacks its start"
        grep -q "Program Finished" "$log" || fail "run $pass: log lacks its end"
        [ -f "$cache/VoidLancer/GrpXFilesMetrics.lbm" ] || fail "run $pass: no metrics cache in $cache/VoidLancer"
        cp "$log" "$work/log$pass.txt"
    done
    grep -q "Missing X-Files Mertics Cache" "$work/log1.txt" || fail "the first run measured no model"
    if grep -q "Missing X-Files Mertics Cache" "$work/log2.txt"; then
        fail "the second run measured again: the cache was lost"
    fi
    (cd "$prefix" && find . | sort) >"$work/tree-after.txt"
    diff "$work/tree-before.txt" "$work/tree-after.txt" || fail "the run changed the installed tree"
}

run_metadata() {
    command -v desktop-file-validate >/dev/null || { echo "desktop-file-validate is missing"; exit 77; }
    desktop-file-validate "$prefix/share/applications/voidlancer.desktop" || fail "desktop entry"
    grep -qx "Categories=Game;ActionGame;" "$prefix/share/applications/voidlancer.desktop" || fail "categories"
    grep -qx "Exec=voidlancer" "$prefix/share/applications/voidlancer.desktop" || fail "Exec names the launcher"
    local metainfo="$prefix/share/metainfo/com.quillongames.voidlancer.metainfo.xml"
    if command -v appstreamcli >/dev/null; then
        appstreamcli validate --no-net --pedantic "$metainfo" || fail "metainfo"
    else
        echo "appstreamcli is missing: metainfo not validated"
    fi
    grep -q "<launchable type=\"desktop-id\">voidlancer.desktop</launchable>" "$metainfo" || fail "launchable"
    local size
    for size in 64 128 256 512; do
        local icon="$prefix/share/icons/hicolor/${size}x${size}/apps/voidlancer.png"
        [ -f "$icon" ] || fail "no ${size}px icon"
        # The PNG header's width and height (bytes 17..24, big-endian).
        local dims
        dims=$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
        [ "$dims" = "$size $size" ] || fail "${size}px icon is $dims"
    done
}

run_manpages() {
    command -v man >/dev/null || { echo "man is missing"; exit 77; }
    local page pages=("$prefix/share/man/man6/VoidLancer.6.gz" "$prefix/share/man/man1/vltool.1.gz")
    for page in "${pages[@]}"; do
        [ -f "$page" ] || fail "no $page"
        local warnings
        warnings=$(LC_ALL=C MANWIDTH=200 man --warnings -l "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "$page renders with warnings: $warnings"
    done
    LC_ALL=C MANWIDTH=200 man -l "${pages[0]}" 2>/dev/null | col -b >"$work/game.txt"
    LC_ALL=C MANWIDTH=200 man -l "${pages[1]}" 2>/dev/null | col -b >"$work/tool.txt"
    # Each switch and command has its own entry: a line that starts with it at the tag indent.
    local word missing=()
    for word in $("$game/VoidLancer" --help | grep -oE '(--[a-z-]+|/scene)' | sort -u); do
        grep -qE -- "^ {7}$word( |,|\$)" "$work/game.txt" || missing+=("VoidLancer(6): $word")
    done
    for word in $("$prefix/bin/vltool" --help | awk '/^  [a-z]/ {print $1}' | sort -u) \
        $("$prefix/bin/vltool" --help | grep -oE 'grp [a-z]+' | sed 's/ /_/' | sort -u) --help; do
        grep -qE -- "^ {7}${word/_/ }( |,|\$)" "$work/tool.txt" || missing+=("vltool(1): ${word/_/ }")
    done
    [ ${#missing[@]} -eq 0 ] || fail "not in the man pages: ${missing[*]}"
    for word in VoidLancer.grp Scripts/ Videos/ DebugLogs XDG_STATE_HOME XDG_CACHE_HOME Registry.ini Options.lbm Profiles.lbm; do
        grep -qF -- "$word" "$work/game.txt" || fail "VoidLancer(6) does not name $word"
    done
}

run_fromroot() {
    local data="$work/home/data/Quillon Games/VoidLancer/1.0"
    mkdir -p "$data"
    printf '<Options><iDebugInfoLevel Value="2"/></Options>\n' >"$work/options.xml"
    "$prefix/bin/vltool" xml2lbm "$work/options.xml" "$data/Options.lbm" >/dev/null
    chmod -R a-w "$prefix"
    local state="$work/home/state"
    (cd / && env -u DISPLAY -u WAYLAND_DISPLAY XDG_STATE_HOME="$state" XDG_CACHE_HOME="$work/home/cache" \
        XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
        "${as_player[@]}" "$prefix/games/voidlancer" --headless --fixed-step --autopilot --ticks 12000 \
        >"$work/out.txt" 2>&1) || fail "the run exited with $? ($(cat "$work/out.txt"))"
    # A busy run fills several log files, numbered in the order they were written.
    local logs=("$state"/VoidLancer/DebugLogs/Debug*.log)
    [ -f "${logs[0]}" ] || fail "no log in $state/VoidLancer/DebugLogs"
    cat "${logs[@]}" >"$work/log.txt"
    grep -q "Program Finished" "$work/log.txt" || fail "the log lacks its end"
    if grep "Failed to create FSM instance" "$work/log.txt"; then
        fail "scripts were not found from /"
    fi
    grep -q "Load level: World 1, Episode 2" "$work/log.txt" || fail "episode 2 was never reached"
}

case "$mode" in
readonly) run_readonly ;;
fromroot) run_fromroot ;;
metadata) run_metadata ;;
manpages) run_manpages ;;
*) fail "unknown mode $mode" ;;
esac
echo "PASS: $mode"
