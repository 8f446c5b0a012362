#!/usr/bin/env bash
# Builds the 32-bit release TarvelEditor.exe, the exe that ships, and starts it under Wine. With the game
# installed in the player's Wine prefix ($WINEPREFIX, else ~/.wine; a 32-bit prefix or a 64-bit one) it
# works on the game's own saves; otherwise in a private prefix of its own (build/run-prefix) on the demo
# game folder. Without a display it runs in a headless X server, saves a screenshot of the editor to
# build/screenshot.png, ends the editor and its X server, and ends: with 0 when the editor's window was
# there, else with 1 and what failed. It installs only what the run needs (scripts/setup.sh run) and
# builds without the test libraries.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/setup.sh run
# shellcheck source=wine-env.sh
source scripts/wine-env.sh
export WINEDEBUG=-all

preset=run-win32
if ! wine_env_runs_32bit; then
    # Only here, where nothing 32-bit starts (some virtual machines): never on a player's Linux.
    echo "This machine's kernel runs no 32-bit code, so the 32-bit exe cannot start here: running the"
    echo "64-bit build of the same source instead, which needs a 64-bit prefix."
    preset=run-win64
fi

game_in() { printf '%s/drive_c/Program Files/Ulmarc/Tarvel/' "$1"; }
players_prefix=${WINEPREFIX:-$HOME/.wine}
in_players_prefix=no
if game=$(player_game_folder "$players_prefix"); then
    in_players_prefix=yes
    # The player's own prefix is used as it is: nothing is added to it or made afresh in it, so what it
    # cannot run is told before anything starts in it, with the checks and the advice of the packaged
    # launcher (scripts/player-prefix.sh).
    wine32=$(player_wine32 /usr/lib/wine)
    ! wine_env_runs_32bit || wine32=yes
    player_prefix_check "$players_prefix" "$wine32" >&2 || exit 1
    arch=$(player_prefix_bits "$players_prefix")
fi

cmake --preset "$preset" --log-level=WARNING >/dev/null
cmake --build --preset "$preset" --target TarvelEditor -j "$(nproc)"
cmake --preset release --log-level=WARNING >/dev/null
cmake --build --preset release --target tarvel-demo-folder -j "$(nproc)"
exe="$root/build/$preset/TarvelEditor.exe"

headless=yes
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    headless=no
fi

# The editor's own process among the descendants of $1: with 32-bit Wine installed, a 64-bit exe runs as
# the child of `start.exe /exec EXE`, and a shell function started with & is a subshell of its own. The
# processes that start it name the exe among their arguments; Wine names the program's own process by its
# Windows path, as its first word.
editor_process() {
    local queue=("$1") p
    while ((${#queue[@]})); do
        p=${queue[0]}
        queue=("${queue[@]:1}")
        if { head -z -n 1 "/proc/$p/cmdline" | tr -d '\0'; } 2>/dev/null | grep -qi 'TarvelEditor\.exe$'; then
            echo "$p"
            return 0
        fi
        # shellcheck disable=SC2207
        queue+=($(pgrep -P "$p" 2>/dev/null))
    done
    return 1
}

gone() { ! kill -0 "$1" 2>/dev/null; }

# Ends the editor's own process and waits for it, and for the process that started it.
end_editor() {
    local pid=$1 starter=$2
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 1 50); do
            gone "$pid" && break
            sleep 0.1
        done
        gone "$pid" || kill -KILL "$pid" 2>/dev/null || true
    fi
    wait "$starter" 2>/dev/null || true
}

# Without a display: starts the editor, waits for its window, takes the screenshot and ends the editor.
# Wine's output, and that of the services the first Wine call starts, goes to a log, which is shown when the
# window does not come; so nothing is printed after this script's last line.
headless_run() {
    local log=build/run-editor.log
    rm -f build/screenshot.png
    wine_env_wine "$exe" >"$log" 2>&1 &
    local starter=$! pid="" window=no
    # The first start in a prefix may take Wine a while: over a minute on a busy machine with two cores.
    # TARVEL_RUN_WINDOW_WAIT (seconds) is for the tests of this script, which wait for a window that never comes.
    local wait=${TARVEL_RUN_WINDOW_WAIT:-180}
    local deadline=$((SECONDS + wait))
    while ((SECONDS < deadline)); do
        [ -n "$pid" ] || pid=$(editor_process "$starter") || pid=""
        if xwininfo -root -tree -display "$DISPLAY" 2>/dev/null | grep -q '"Tarvel Editor"'; then
            window=yes
            break
        fi
        if gone "$starter"; then
            window=ended
            break
        fi
        sleep 0.1
    done
    if [ "$window" = yes ]; then
        sleep 3 # painted
        [ -n "$pid" ] || pid=$(editor_process "$starter") || pid=""
        if [ -n "$pid" ] && ! gone "$pid"; then
            import -display "$DISPLAY" -window root build/screenshot.png
        else
            window=gone
        fi
    fi
    end_editor "$pid" "$starter"
    case "$window" in
        yes) return 0 ;;
        gone) echo "The editor's window came, but the editor ended before its screenshot." >&2 ;;
        ended) echo "The editor ended before its window came." >&2 ;;
        *) echo "The editor's window did not come within $wait seconds." >&2 ;;
    esac
    if [ -s "$log" ]; then
        echo "Wine said:" >&2
        tail -n 20 "$log" >&2
    fi
    return 1
}

# Ends the headless X server started for the player's prefix and waits until it is gone.
xvfb=""
stop_xvfb() {
    [ -n "$xvfb" ] || return 0
    kill "$xvfb" 2>/dev/null || true
    for _ in $(seq 1 50); do
        gone "$xvfb" && break
        sleep 0.1
    done
    xvfb=""
}

status=0
if [ "$in_players_prefix" = yes ]; then
    echo "Editing the game's saves in $game (a $arch-bit prefix)"
    export WINEPREFIX=$players_prefix
    if [ "$headless" = no ]; then
        wine_env_wine "$exe" || status=$?
        exit "$status"
    fi
    echo "No display: running in a headless X server."
    read -r display xvfb < <(_wine_env_start_xvfb)
    export DISPLAY=$display
    trap stop_xvfb EXIT
    # In the player's prefix only the editor's own process is ended, never the wineserver: the game may run
    # there. The services that Wine started for the editor end by themselves once it is gone.
    headless_run || status=$?
    stop_xvfb
else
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
    [ -f "${game}TARVEL.SAV" ] || build/release/tools/tarvel-demo-folder "$game"
    echo "Game folder: $game"
    if [ "$headless" = no ]; then
        wine_env_wine "$exe" || status=$?
        exit "$status"
    fi
    headless_run || status=$?
    # The private prefix is ours alone: its wineserver ends everything in it, then its X server ends.
    wine_env_stop
fi
trap - EXIT
[ "$status" -eq 0 ] && echo "Screenshot of the editor: build/screenshot.png"
exit "$status"
