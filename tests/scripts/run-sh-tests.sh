#!/usr/bin/env bash
# scripts/run.sh as a player meets it, without a display:
#   - on the demo folder in its private prefix it ends with 0 and "Screenshot of the editor" as its last line,
#     leaves the screenshot, and leaves no process behind, neither the editor nor its X server;
#   - when the editor's window does not come, it says so and ends with 1, speaks of no screenshot, and has
#     ended the editor's own process, which may be a child of the process it started;
#   - in a player's prefix it ends the editor's own process alone: the prefix's wineserver, which the game's
#     programs run in, runs on;
#   - a 64-bit prefix made before 32-bit Wine was installed (syswow64 without its kernel32.dll) is told
#     apart from a whole one and from a 32-bit prefix, and scripts/run.sh then refuses with its own advice,
#     ends with 1, starts nothing in the prefix and changes nothing in it.
# Run by scripts/test.sh after the builds of scripts/run.sh; it takes about four minutes.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
# shellcheck source=../../scripts/wine-env.sh
source scripts/wine-env.sh
export WINEDEBUG=-all
unset DISPLAY

failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

# Every process of this machine that carries the mark in its environment: what a run started, whatever
# became of its parents.
marked() {
    grep -lzxF "TARVEL_RUN_MARK=$1" /proc/[0-9]*/environ 2>/dev/null | sed 's|^/proc/\([0-9]*\)/environ$|\1|' || true
}
cmdline() { { tr '\0' ' ' <"/proc/$1/cmdline"; } 2>/dev/null || true; }
describe() { for p in "$@"; do printf '  %s %s\n' "$p" "$(cmdline "$p")"; done; }

# Runs scripts/run.sh with a mark of its own; leaves its output in $work/out, its status in $status, and the
# marked processes that still ran the moment it ended in $at_end.
status=0 at_end=""
run_marked() {
    local mark=$1
    shift
    status=0
    touch "$work/start"
    env TARVEL_RUN_MARK="$mark" "$@" scripts/run.sh >"$work/out" 2>&1 || status=$?
    at_end=$(marked "$mark") # what still runs as it ends
    sleep 2                  # anything still running that would print after the last line
}

# What a folder holds, to the file: names, kinds, sizes, times and contents.
fingerprint() {
    (cd "$1" && find . -printf '%p %y %s %T@ %l\n' | sort && find . -type f -print0 | sort -z | xargs -0 -r md5sum)
}

work=$(mktemp -d)
cleanup() {
    # Whatever a failed run left behind, of this test's runs alone.
    local left
    left=$(grep -lzx "TARVEL_RUN_MARK=[a-z]*-$$" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 || true)
    # shellcheck disable=SC2086
    [ -z "$left" ] || kill -KILL $left 2>/dev/null || true
    if [ -d "$work/prefix" ]; then
        WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
        WINEPREFIX="$work/prefix" wineserver -w 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

echo "== the demo folder in the private prefix"
run_marked "demo-$$"
if [ "$status" -ne 0 ]; then
    fail "scripts/run.sh ended with $status"
    cat "$work/out" >&2
fi
last=$(tail -n 1 "$work/out")
[ "$last" = "Screenshot of the editor: build/screenshot.png" ] || fail "the last line is \"$last\""
[ -n "$(find build/screenshot.png -newer "$work/start" 2>/dev/null)" ] || fail "no screenshot of this run"
left=$(marked "demo-$$")
# shellcheck disable=SC2086
[ -z "$left" ] || fail "processes left behind:
$(describe $left)"

echo "== a player's 64-bit prefix whose wineserver runs"
prefix="$work/prefix"
mkdir -p "$prefix"
WINEPREFIX="$prefix" wine_env_wine wineboot -i >/dev/null 2>&1
WINEPREFIX="$prefix" wineserver -w
game=$(printf '%s/drive_c/Program Files/Ulmarc/Tarvel/' "$prefix")
build/release/tools/tarvel-demo-folder "$game" >/dev/null
# The game's session in its prefix: a wineserver that stays. (A Windows program started without a display
# would take the prefix's desktop for itself, and the editor's window would go there.)
WINEPREFIX="$prefix" wineserver -p
server=""
for p in $(pgrep wineserver || true); do
    grep -qzxF "WINEPREFIX=$prefix" "/proc/$p/environ" 2>/dev/null && server=$p
done
[ -n "$server" ] || fail "the prefix's wineserver did not start"

# A prefix that Wine makes here is whole where 32-bit code runs; where none runs, Wine leaves its syswow64
# empty (and only the 64-bit exe runs there), which scripts/run.sh must not refuse.
if wine_env_runs_32bit; then
    ! wine_env_prefix_lacks_32bit "$prefix" || fail "a prefix made after 32-bit Wine reads as made before it"
else
    wine_env_prefix_lacks_32bit "$prefix" || fail "this machine's prefix has a 32-bit kernel32.dll"
fi
run_marked "player-$$" WINEPREFIX="$prefix"
if [ "$status" -ne 0 ]; then
    fail "scripts/run.sh in the player's prefix ended with $status"
    cat "$work/out" >&2
fi
grep -qF "Editing the game's saves in $game" "$work/out" || fail "not on the player's saves"
last=$(tail -n 1 "$work/out")
[ "$last" = "Screenshot of the editor: build/screenshot.png" ] || fail "the last line is \"$last\""
[ -z "$server" ] || kill -0 "$server" 2>/dev/null || fail "the prefix's wineserver was ended"
editor=""
for p in $at_end $(marked "player-$$"); do
    cmdline "$p" | grep -qE 'TarvelEditor\.exe|Xvfb' && editor="$editor $p"
done
# shellcheck disable=SC2086
[ -z "$editor" ] || fail "the editor or its X server was left running:
$(describe $editor)"
WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
WINEPREFIX="$prefix" wineserver -w 2>/dev/null || true

echo "== an editor that does not start"
# A Wine that ends at once, as Wine does in a prefix it cannot run in: no window, so no screenshot.
run_marked "none-$$" WINEPREFIX="$prefix" TARVEL_WINE=false
[ "$status" -eq 1 ] || fail "scripts/run.sh without the editor's window ended with $status, not 1"
grep -q "The editor ended before its window came" "$work/out" || fail "what failed is not told"
! grep -q "Screenshot" "$work/out" || fail "a screenshot is spoken of without the editor's window"
left=$(marked "none-$$")
# shellcheck disable=SC2086
[ -z "$left" ] || fail "processes left behind:
$(describe $left)"

echo "== an editor whose window never comes, started as the child of its Wine"
# Where 32-bit Wine runs, `wine` starts a 64-bit exe as `start.exe /exec EXE`, the exe a child of the
# process that the shell started; this Wine does the same with a stand-in of the editor that opens no window.
cat >"$work/wine-with-start" <<'STAND_IN'
#!/usr/bin/env bash
bash -c 'exec -a "C:\\windows\\TarvelEditor.exe" sleep 600' &
wait
STAND_IN
chmod +x "$work/wine-with-start"
run_marked "child-$$" WINEPREFIX="$prefix" TARVEL_WINE="$work/wine-with-start" TARVEL_RUN_WINDOW_WAIT=15
[ "$status" -eq 1 ] || fail "scripts/run.sh without the editor's window ended with $status, not 1"
grep -q "The editor's window did not come within 15 seconds" "$work/out" || fail "what failed is not told"
! grep -q "Screenshot" "$work/out" || fail "a screenshot is spoken of without the editor's window"
# shellcheck disable=SC2086
[ -z "$at_end" ] || fail "the editor or its Wine still ran as scripts/run.sh ended:
$(describe $at_end)"

echo "== a 64-bit prefix made before 32-bit Wine was installed"
# The cases of the prefix: what it holds, and whether it lacks 32-bit Wine.
mv "$prefix/drive_c/windows/syswow64" "$work/syswow64"
mkdir "$prefix/drive_c/windows/syswow64"
wine_env_prefix_lacks_32bit "$prefix" || fail "a prefix whose syswow64 is empty reads as whole"
rmdir "$prefix/drive_c/windows/syswow64"
wine_env_prefix_lacks_32bit "$prefix" || fail "a prefix without syswow64 reads as whole"
mkdir "$prefix/drive_c/windows/syswow64"
cp "$prefix/drive_c/windows/system32/kernel32.dll" "$prefix/drive_c/windows/syswow64/kernel32.dll"
! wine_env_prefix_lacks_32bit "$prefix" || fail "a prefix whose syswow64 holds kernel32.dll reads as lacking it"
rm -rf "$prefix/drive_c/windows/syswow64"
mkdir "$prefix/drive_c/windows/syswow64"
cp "$prefix/system.reg" "$work/system.reg"
sed -i 's/^#arch=win64/#arch=win32/' "$prefix/system.reg"
! wine_env_prefix_lacks_32bit "$prefix" || fail "a 32-bit prefix reads as lacking 32-bit Wine"
cp "$work/system.reg" "$prefix/system.reg"

# scripts/run.sh as it runs on a machine whose kernel runs 32-bit code (there this is what
# wine_env_runs_32bit finds; here it is told so), in the prefix whose syswow64 is empty.
before=$(fingerprint "$prefix")
run_marked "old-$$" WINEPREFIX="$prefix" _wine_env_32bit=yes
[ "$status" -eq 1 ] || fail "scripts/run.sh in the old prefix ended with $status, not 1"
grep -q "was made before 32-bit Wine was installed" "$work/out" || fail "no advice for the old prefix"
grep -q "nothing was changed" "$work/out" || fail "the advice does not say that nothing was changed"
! grep -q "Editing the game's saves\|Screenshot" "$work/out" || fail "scripts/run.sh went on in the old prefix"
[ "$before" = "$(fingerprint "$prefix")" ] || fail "the old prefix was changed"
left=$(marked "old-$$")
# shellcheck disable=SC2086
[ -z "$left" ] || fail "something was started for the old prefix:
$(describe $left)"

if [ "$failures" -eq 0 ]; then
    echo "run-sh-tests: passed"
else
    echo "run-sh-tests: $failures FAILED"
    exit 1
fi
