#!/usr/bin/env bash
# Start-up under Wine: the time from `wine TarvelEditor.exe` to its main window on the display, beside the
# same for a program that shows one empty window (bench/MinimalWindow.cpp). Both run in turn, RUNS times
# each (default 9) after one untimed start each, in one private prefix (build/bench-prefix) with a warm
# wineserver and the demo game folder; prints both medians and their ratio.
#
# A start is timed from just before `wine` is started to the moment the program's window is mapped (shown)
# on the prefix's virtual desktop: an `xev` watches the desktop window's children and the script takes the
# time ($EPOCHREALTIME, no process started) when the MapNotify line of a window with the program's title
# arrives. That comes within a millisecond or so of the map, where polling with xdotool or xwininfo would
# be late by one poll (tens of milliseconds on a busy machine). The program is then ended by its process
# id and its window waited away before the next start.
#
# Needs the win64 build (cmake --preset win64 && cmake --build --preset win64) and the native demo folder
# builder (cmake --build --preset native --target tarvel-demo-folder).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

runs=${RUNS:-9}
editor=build/win64/TarvelEditor.exe
minimal=build/win64/bench/win/MinimalWindow.exe
demo=build/native/tools/tarvel-demo-folder
for f in "$editor" "$minimal" "$demo"; do
    [ -x "$f" ] || {
        echo "bench-startup: $f is missing; build it first (see the top of this script)" >&2
        exit 1
    }
done

# shellcheck source=wine-env.sh
source scripts/wine-env.sh
wine_env_start build/bench-prefix
running=""
watcher=""
cleanup() {
    [ -z "$running" ] || kill "$running" 2>/dev/null || true
    [ -z "$watcher" ] || kill "$watcher" 2>/dev/null || true
    wine_env_stop
}
trap cleanup EXIT

game="$WINEPREFIX/drive_c/Program Files/Ulmarc/Tarvel/"
[ -f "${game}TARVEL.SAV" ] || "$demo" "$game" >/dev/null

now_us() {
    local t=$EPOCHREALTIME
    echo "${t//[.,]/}"
}
window_up() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }

# The children of the virtual desktop's window are the programs' top-level windows.
desktop=$(xdotool search --name '^Default - Wine desktop$' | head -1)
[ -n "$desktop" ] || {
    echo "bench-startup: no Wine desktop on $DISPLAY" >&2
    exit 1
}
coproc XEV { exec stdbuf -oL xev -id "$desktop" -event substructure 2>/dev/null; }
watcher=$XEV_PID
drain() { while read -r -t 0.05 -u "${XEV[0]}" _; do :; done; }

# Sets took to the microseconds from the start of exe to the map of its window titled title. Runs in the
# script's own shell: the watcher's pipe is not open in subshells.
time_to_window() {
    local exe=$1 title=$2 t0 t1 line next w
    if window_up "$title"; then
        echo "bench-startup: a window \"$title\" is already there" >&2
        return 1
    fi
    drain
    t0=$(now_us)
    "$TARVEL_WINE" "$exe" </dev/null >/dev/null 2>&1 &
    running=$!
    while true; do
        if ! read -r -t 30 -u "${XEV[0]}" line; then
            echo "bench-startup: no window of $exe within 30 s" >&2
            return 1
        fi
        [[ $line == MapNotify* ]] || continue
        t1=$(now_us)
        read -r -t 5 -u "${XEV[0]}" next || continue
        w=${next##*window }
        w=${w%%,*}
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$title" ] && break
    done
    kill "$running" 2>/dev/null || true
    wait "$running" 2>/dev/null || true
    running=""
    for _ in $(seq 1 100); do
        window_up "$title" || break
        sleep 0.05
    done
    took=$((t1 - t0))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The first start of each loads the files into the page cache; it is not counted.
took=0
time_to_window "$minimal" "Minimal Window"
time_to_window "$editor" "Tarvel Editor"

minimal_times=() editor_times=()
for _ in $(seq 1 "$runs"); do
    time_to_window "$minimal" "Minimal Window"
    minimal_times+=("$took")
    time_to_window "$editor" "Tarvel Editor"
    editor_times+=("$took")
done

m=$(printf '%s\n' "${minimal_times[@]}" | median)
e=$(printf '%s\n' "${editor_times[@]}" | median)
echo "minimal window  (us): ${minimal_times[*]}"
echo "Tarvel Editor   (us): ${editor_times[*]}"
awk -v m="$m" -v e="$e" -v n="$runs" 'BEGIN {
    printf "median of %d starts: minimal window %.1f ms, Tarvel Editor %.1f ms, ratio %.3f\n", n, m / 1000, e / 1000, e / m
}'
