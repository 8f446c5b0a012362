#!/usr/bin/env bash
# Builds the 32-bit release TarvelEditor.exe, the exe that ships, and starts it under Wine. With the game
# installed in the player's Wine prefix ($WINEPREFIX, else ~/.wine; a 32-bit prefix or a 64-bit one) it
# works on the game's own saves; otherwise in a private prefix of its own (build/run-prefix) on the demo
# game folder. Without a display it runs in a headless X server, saves a screenshot of the editor to
# build/screenshot.png and ends. It installs only what the run needs (scripts/setup.sh run).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/setup.sh run
# shellcheck source=wine-env.sh
source scripts/wine-env.sh
export WINEDEBUG=-all

preset=win32
if ! wine_env_runs_32bit; then
    # Only here, where nothing 32-bit starts (some virtual machines): never on a player's Linux.
    echo "This machine's kernel runs no 32-bit code, so the 32-bit exe cannot start here: running the"
    echo "64-bit build of the same source instead, which needs a 64-bit prefix."
    preset=win64
fi
cmake --preset "$preset" --log-level=WARNING >/dev/null
cmake --build --preset "$preset" --target TarvelEditor -j "$(nproc)"
cmake --preset native --log-level=WARNING >/dev/null
cmake --build --preset native --target tarvel-demo-folder -j "$(nproc)"
exe="$root/build/$preset/TarvelEditor.exe"

game_in() { printf '%s/drive_c/Program Files/Ulmarc/Tarvel/' "$1"; }
headless=yes
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    headless=no
fi

# Starts the editor; without a display, takes its screenshot after a few seconds and ends it.
run_editor() {
    if [ "$headless" = no ]; then
        wine_env_wine "$exe"
        return
    fi
    wine_env_wine "$exe" &
    local editor=$!
    # Its window up, then painted; the first start in a prefix may take Wine a while.
    for _ in $(seq 1 300); do
        xwininfo -root -tree -display "$DISPLAY" 2>/dev/null | grep -q '"Tarvel Editor"' && break
        sleep 0.1
    done
    sleep 3
    import -display "$DISPLAY" -window root build/screenshot.png
    kill "$editor" 2>/dev/null || true
    wait "$editor" 2>/dev/null || true
    echo "Screenshot of the editor: build/screenshot.png"
}

# shellcheck source=player-prefix.sh
source scripts/player-prefix.sh
players_prefix=${WINEPREFIX:-$HOME/.wine}
if game=$(player_game_folder "$players_prefix"); then
    # The player's own prefix is used as it is: nothing is added to it or made afresh in it. The checks and
    # their advice are the packaged launcher's.
    player_prefix_check "$players_prefix" /usr/lib/wine >&2 || exit 1
    echo "Editing the game's saves in $game (a $(player_prefix_bits "$players_prefix")-bit prefix)"
    export WINEPREFIX=$players_prefix
    if [ "$headless" = yes ]; then
        echo "No display: running in a headless X server."
        read -r display xvfb < <(_wine_env_start_xvfb)
        export DISPLAY=$display
        trap 'kill "$xvfb" 2>/dev/null || true' EXIT
    fi
    run_editor
    exit 0
fi

if [ "$headless" = no ]; then
    display=$DISPLAY
    wine_env_start build/run-prefix
    export DISPLAY=$display # the player's screen, not the helper server
else
    echo "No display: running in a headless X server."
    wine_env_start build/run-prefix
fi
trap wine_env_stop EXIT
game=$(game_in "$WINEPREFIX")
[ -f "${game}TARVEL.SAV" ] || build/native/tools/tarvel-demo-folder "$game"
echo "Game folder: $game"
run_editor
