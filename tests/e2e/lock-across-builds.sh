#!/bin/bash
# The lock of the saves holds between the native tarvel and tarvel.exe under Wine, both ways: while one
# build is in the middle of a restore (stopped there by a signal, the lock held), a write of the other
# waits for it and then refuses, and the save stays as it was; once the first one is done, the write goes
# through. Run by ctest in the Windows build's tests, with the Wine of scripts/wine-env.sh.
#   lock-across-builds.sh NATIVE_TARVEL NATIVE_DEMO_FOLDER_TOOL TARVEL_EXE
set -u
native=$1
demo=$2
exe=$3
if [ ! -x "$native" ] || [ ! -x "$demo" ]; then
    echo "the native build is not there ($native): build the native preset first"
    exit 77
fi

dir=$(mktemp -d)
holder=
cleanup() {
    [ -n "$holder" ] && kill -CONT "$holder" 2>/dev/null && wait "$holder" 2>/dev/null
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
run_exe() { "${TARVEL_WINE:-wine}" "$exe" --game "$wgame" "$@"; }
# The same in the background, so that $! is the program itself (wine becomes it).
start_native() { "$native" --game "$game" "$@" >/dev/null 2>&1 & }
start_exe() { "${TARVEL_WINE:-wine}" "$exe" --game "$wgame" "$@" >/dev/null 2>&1 & }

# $1 holds the lock in a restore, $2 tries a write meanwhile.
in_the_making() { compgen -G "$game/*.partial" >/dev/null || compgen -G "$game/Backup/*.partial" >/dev/null; }
both_ways() {
    local hold=$1 try=$2 before after err status until
    "start_${hold#run_}" restore 1 --original
    holder=$!
    # The restore holds the lock from before its first copy is made to the end: it is stopped as soon as a
    # copy in the making shows, which a loop of the shell's own commands sees at once.
    until=$((SECONDS + 60))
    until in_the_making; do
        [ "$SECONDS" -lt "$until" ] || fail "$hold: no restore in the middle within a minute"
    done
    kill -STOP "$holder"
    in_the_making || fail "$hold: the restore was done before it could be stopped; try a larger save"
    before=$(md5sum <"$game/TARVEL.SA0")
    err=$("$try" hero 1 1 --set Money=7 2>&1 >/dev/null)
    status=$?
    after=$(md5sum <"$game/TARVEL.SA0")
    [ "$status" -eq 1 ] || fail "$try wrote while $hold held the lock (exit $status): $err"
    case $err in
        *"another program is writing the saves"*) ;;
        *) fail "$try: $err" ;;
    esac
    [ "$before" = "$after" ] || fail "$try changed the save while $hold held the lock"
    kill -CONT "$holder"
    wait "$holder" || fail "$hold: the restore failed once it went on"
    holder=
    "$try" hero 1 1 --set Money=8 >/dev/null 2>&1 || fail "$try: the write after the restore"
    echo "$hold held the lock, $try waited and refused; then it wrote"
}

both_ways run_native run_exe
both_ways run_exe run_native
