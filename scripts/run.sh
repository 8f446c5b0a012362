#!/usr/bin/env bash
# Builds the editor and starts it under Wine. With the game installed in the Wine prefix ($WINEPREFIX,
# else ~/.wine) it works on the game's own saves; otherwise it runs in a private prefix of its own
# (build/run-prefix) on the demo game folder. Without a display it runs in a headless X server, saves a
# screenshot of the editor to build/screenshot.png and ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/setup.sh
cmake --preset win64 --log-level=WARNING >/dev/null
cmake --build --preset win64 --target TarvelEditor -j "$(nproc)"
cmake --preset native --log-level=WARNING >/dev/null
cmake --build --preset native --target tarvel-demo-folder -j "$(nproc)"
exe="$root/build/win64/TarvelEditor.exe"

game_in() { printf '%s/drive_c/Program Files/Ulmarc/Tarvel/' "$1"; }

# shellcheck source=wine-env.sh
source scripts/wine-env.sh
export WINEDEBUG=-all

players_prefix=${WINEPREFIX:-$HOME/.wine}
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    if [ -f "$(game_in "$players_prefix")TARVEL.SAV" ]; then
        echo "Editing the game's saves in $(game_in "$players_prefix")"
        WINEPREFIX="$players_prefix" exec wine "$exe"
    fi
    display=$DISPLAY
    wine_env_start build/run-prefix
    export DISPLAY=$display  # the player's screen, not the helper server
else
    echo "No display: running in a headless X server."
    wine_env_start build/run-prefix
fi

game=$(game_in "$WINEPREFIX")
if [ ! -f "${game}TARVEL.SAV" ]; then
    build/native/tools/tarvel-demo-folder "$game"
fi
echo "Game folder: $game"

if [ "$DISPLAY" = "${display:-}" ]; then
    wine "$exe"
    wine_env_stop
    exit 0
fi

wine "$exe" &
editor=$!
sleep 4
import -display "$DISPLAY" -window root build/screenshot.png
kill "$editor" 2>/dev/null || true
wine_env_stop
echo "Screenshot of the editor: build/screenshot.png"
