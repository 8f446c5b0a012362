#!/bin/bash
# The lock of the saves holds between the native tarvel and tarvel.exe under Wine, both ways: while one
# build is in the middle of a restore (stopped there by a signal, the lock held), a write of the other
# waits for it and then refuses, and the save stays as it was; once the first one is done, the write goes
# through. Run by ctest in the Windows build's tests, with the Wine of scripts/wine-env.sh.
#   lock-across-builds.sh NATIVE_TARVEL NATIVE_DEMO_FOLDER_TOOL TARVEL_EXE
# tarvel.exe is started in both ways Wine starts a program: as the process it starts, and as a child of
# Wine's start.exe, which is how a Wine whose loader is 32-bit starts every 64-bit program. Either way the
# signal goes to the program's own process, the one that holds the restore's copy in the making open.
set -u
native=$1
demo=$2
exe=$3
if [ ! -x "$native" ] || [ ! -x "$demo" ]; then
    echo "the native build is not there ($native): build the native preset first"
    exit 77
fi

dir=$(mktemp -d)
stopped=
holder=
cleanup() {
    [ -n "$stopped" ] && kill -CONT "$stopped" 2>/dev/null
    [ -n "$holder" ] && wait "$holder" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*"
    exit 1
}

game=$dir/game
"$demo" "$game" >/dev/null || fail "no demo folder"
# The Windows build names the same folder by its drive Z: path.
wgame="Z:${game//\//\\}\\"
# A large save makes a restore take a while: its copies are written whole and flushed.
truncate -s 96M "$game/TARVEL.SA0"
"$native" --game "$game" hero 1 1 --set Money=1 >/dev/null 2>&1 || fail "the first write"

run_native() { "$native" --game "$game" "$@"; }
# The Wine this machine runs, as the Windows builds' other tests start theirs.
wine=$(cd "$(dirname "$0")/../../scripts" && pwd)/wine.sh
run_exe() { "$wine" "$exe" --game "$wgame" "$@"; }
run_exe_child() { "$wine" start.exe /exec "$exe" --game "$wgame" "$@"; }
start() { "$@" >/dev/null 2>&1 & }

# A copy in the making of the restore, in the game folder or in Backup.
in_the_making() { compgen -G "$game/*.partial" >/dev/null || compgen -G "$game/Backup/*.partial" >/dev/null; }
# The processes that hold a copy in the making open, but Wine's server, which holds the files of every
# program it serves.
holders() {
    local fd pid
    find /proc/[0-9]*/fd -maxdepth 1 -lname "$game/*.partial" 2>/dev/null | while read -r fd; do
        pid=${fd#/proc/}
        pid=${pid%%/*}
        case $(cat "/proc/$pid/comm" 2>/dev/null) in wineserver*) ;; *) echo "$pid" ;; esac
    done | sort -u
}
# Whether process $1 is the program that run_$2 starts: the native tarvel, or tarvel.exe itself (Wine names
# a program's process by its exe; not Wine's start.exe, nor a shell or the loader on its way to it).
is_program() {
    case $2 in
        native) [ "$(readlink "/proc/$1/exe")" = "$(readlink -f "$native")" ] ;;
        *) [ "$(cat "/proc/$1/comm" 2>/dev/null)" = "$(basename "$exe")" ] ;;
    esac
}
# The size of every copy in the making.
making() { stat -c '%n %s' "$game"/*.partial "$game"/Backup/*.partial 2>/dev/null; }

# $1 holds the lock in a restore, $2 tries a write meanwhile.
both_ways() {
    local hold=$1 try=$2 before after err status until found tries=0
    start "$hold" restore 1 --original
    holder=$!
    # The restore holds the lock from before its first copy is made to the end: its process is stopped as
    # soon as it holds a copy in the making open.
    # Between two copies it holds none open for a moment: stopped there, it goes on and is stopped again.
    # On a busy machine the look may miss a whole restore: that one is let be, and the next one is caught.
    until=$((SECONDS + 120))
    found=
    while [ -z "$found" ]; do
        [ "$SECONDS" -lt "$until" ] || fail "$hold: no restore in the middle within two minutes"
        if ! kill -0 "$holder" 2>/dev/null; then
            wait "$holder" || fail "$hold: a restore failed"
            tries=$((tries + 1))
            [ "$tries" -lt 5 ] || fail "$hold: $tries restores were done before they could be stopped; try a larger save"
            start "$hold" restore 1 --original
            holder=$!
            continue
        fi
        in_the_making || continue
        found=$(holders)
        [ -n "$found" ] || continue
        [ "$(wc -w <<<"$found")" -eq 1 ] || fail "$hold: more than one process holds the copy in the making: $found"
        kill -STOP "$found"
        stopped=$found
        if ! holders | grep -qx "$found"; then
            kill -CONT "$found"
            stopped=""
            found=""
        fi
    done
    is_program "$found" "${hold#run_}" ||
        fail "$hold: the process stopped ($found: $(tr '\0' ' ' <"/proc/$found/cmdline")) is not the program"
    # Stopped, the writer makes no progress: its copy in the making stays as it is.
    before=$(making)
    sleep 0.5
    if [ -z "$before" ] || [ "$(making)" != "$before" ]; then
        fail "$hold: the restore went on: the process stopped ($found) is not the writer"
    fi
    before=$(md5sum <"$game/TARVEL.SA0")
    err=$("$try" hero 1 1 --set Money=7 2>&1 >/dev/null)
    status=$?
    after=$(md5sum <"$game/TARVEL.SA0")
    [ "$status" -eq 75 ] || fail "$try wrote while $hold held the lock (exit $status, not 75: busy): $err"
    case $err in
        *"another program is writing the saves"*) ;;
        *) fail "$try: $err" ;;
    esac
    [ "$before" = "$after" ] || fail "$try changed the save while $hold held the lock"
    kill -CONT "$found"
    stopped=
    wait "$holder" || fail "$hold: the restore failed once it went on"
    holder=
    "$try" hero 1 1 --set Money=8 >/dev/null 2>&1 || fail "$try: the write after the restore"
    echo "$hold held the lock, $try waited and refused; then it wrote"
}

both_ways run_native run_exe
both_ways run_exe run_native
both_ways run_exe_child run_native
both_ways run_native run_exe_child
