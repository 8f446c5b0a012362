#!/bin/bash
# tarvel.exe under Wine against what a shell and the Unix file system lay in its way: standard output
# redirected onto the game's files or into a full disk, names that Windows makes into a save's name, links
# that Wine follows without a word (into Backup, at the lock file's name), a save of two names, a Backup
# folder that is a mount point. One row per case: its command, the exit status, a part of its standard
# error, and what of the game folder may change (nothing, but where the row says so). Run by ctest in the
# Windows build's tests, with the Wine of scripts/wine-env.sh.
#   windows-guards.sh NATIVE_DEMO_FOLDER_TOOL TARVEL_EXE
# The rows name the functions that lay their attacks and run their commands:
# shellcheck disable=SC2317
set -u
demo=$(realpath -m "$1")
exe=$(realpath -m "$2")
if [ ! -x "$demo" ]; then
    echo "the native build is not there ($demo): build the native preset first"
    exit 77
fi

dir=$(mktemp -d)
mounted=
cleanup() {
    [ -n "$mounted" ] && umount "$mounted" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
failed=0
row_failed=0
fail() {
    echo "FAILED: $*"
    failed=1
    row_failed=1
}

wine=$(cd "$(dirname "$0")/../../scripts" && pwd)/wine.sh
game=$dir/game
# The Windows build names the same folder by its drive Z: path.
wgame="Z:${game//\//\\}\\"
windows() { printf 'Z:%s' "${1//\//\\}"; }
run() { "$wine" "$exe" --game "$wgame" "$@"; }

# Every name in the game folder and in Backup with its bytes, or where a link leads.
snapshot() {
    local f
    find "$dir" -path "$dir/err" -prune -o \( -type f -o -type l \) -print | sort | while read -r f; do
        if [ -L "$f" ]; then
            echo "$f -> $(readlink "$f")"
        else
            echo "$f $(md5sum <"$f")"
        fi
    done
}

# A game folder whose slot 1 has been written once: Backup holds its original copy and the lock file.
fresh() {
    [ -n "$mounted" ] && umount "$mounted" && mounted=
    rm -rf "$game" "$dir/outside"
    mkdir -p "$dir/outside"
    "$demo" "$game" >/dev/null || fail "no demo folder"
    run hero 1 1 --set Money=1 >/dev/null 2>&1 || fail "the first write"
    copy=$(cd "$game/Backup" && ls TARVEL.SA0.original-*)
}

# The attacks, laid before the snapshot; each names the command that meets it.
lay_none() { :; }
lay_mark_link() { ln -s "$game/Backup/$copy.writing" "$dir/outside/link.tvx"; }
lay_backup_link() { ln -s "$game/Backup/TARVEL.SA0.0001-20260101-000000" "$dir/outside/link.tvx"; }
lay_lock_dangling() {
    rm "$game/Backup/tarvel.lock"
    ln -s "$dir/outside/elsewhere.lock" "$game/Backup/tarvel.lock"
}
lay_lock_link() {
    lay_lock_dangling
    : >"$dir/outside/elsewhere.lock"
}
# Twenty copies of the program's form beside the original, none of the save's bytes, so that the next write
# makes a copy and prunes the oldest, and among them, oldest of all, a link to a file outside.
lay_link_among_copies() {
    local i
    echo precious >"$dir/outside/precious"
    for i in $(seq 2 21); do
        echo "copy $i" >"$game/Backup/$(printf 'TARVEL.SA0.%04d-20260101-000000' "$i")"
    done
    ln -s "$dir/outside/precious" "$game/Backup/TARVEL.SA0.0001-20300101-000000"
}
lay_save_of_two() { ln -f "$game/TARVEL.SA0" "$game/TARVEL.SA1"; }
lay_save_outside() { ln -f "$game/TARVEL.SA0" "$dir/outside/save"; }
lay_mount() {
    rm -rf "$game/Backup"
    mkdir "$game/Backup"
    mount -t tmpfs none "$game/Backup" 2>/dev/null || return 1
    mounted=$game/Backup
}

# The links and the files outside of a snapshot.
kept_apart() { grep -e "^$dir/outside/" -e ' -> ' <<<"$1"; }

# Runs one row: NAME LAY EXIT ERR CHANGES COMMAND...; CHANGES is "none" (nothing in the game folder or
# beside it changes), "new" (only the new file outside/new.tvx appears, whole) or "write" (a write that
# goes through changes the save and Backup) or "pruned" (a write goes through, and every link and every
# file outside stay as they were).
row() {
    local name=$1 lay=$2 want=$3 part=$4 changes=$5 before after status err
    shift 5
    row_failed=0
    fresh
    if ! "$lay"; then
        echo "SKIPPED: $name (its attack cannot be laid here)"
        return
    fi
    before=$(snapshot)
    (cd "$game" && "$@") 2>"$dir/err"
    status=$?
    err=$(cat "$dir/err")
    after=$(snapshot)
    [ "$status" -eq "$want" ] || fail "$name: exit $status, not $want: $err"
    case $err in
        *"$part"*) ;;
        *) fail "$name: standard error lacks \"$part\": $err" ;;
    esac
    if [ "$want" -ne 0 ]; then
        case $err in
            *Exported* | *Saved*) fail "$name: a success is told: $err" ;;
        esac
    fi
    case $changes in
        none) [ "$before" = "$after" ] || fail "$name: files changed: $(diff <(echo "$before") <(echo "$after"))" ;;
        new)
            [ "$(diff <(echo "$before") <(echo "$after") | grep -c '^>')" -eq 1 ] || fail "$name: not one new file"
            [ "$(stat -c %s "$dir/outside/new.tvx" 2>/dev/null)" = 40 ] || fail "$name: the export is not whole"
            ;;
        write) [ "$before" != "$after" ] || fail "$name: nothing was written" ;;
        pruned)
            [ "$before" != "$after" ] || fail "$name: nothing was written"
            [ "$(kept_apart "$before")" = "$(kept_apart "$after")" ] ||
                fail "$name: a link or a file outside changed: $(diff <(kept_apart "$before") <(kept_apart "$after"))"
            ;;
    esac
    [ "$row_failed" -eq 0 ] && echo "ok: $name"
}

stdout_into() { run export 1 1 ring1 - 1<>"$1"; }
stdout_after() { run export 1 1 ring1 - >>"$1"; }
stdout_into_original() { stdout_into "$(ls "$game"/Backup/TARVEL.SA0.original-*)"; }
stdout_into_new() { run export 1 1 ring1 - >"$dir/outside/new.tvx"; }
full_disk() { "$@" >/dev/full; }
# What the command tells on standard output goes with its standard error.
told() { "$@" 1>&2; }

refused="is one of the game's files or a copy of one in Backup, and an export never goes over them"
row "export - into the slot index opened by the shell (1<>)" lay_none 3 "standard output $refused" none \
    stdout_into "$game/TARVEL.SAV"
row "export - into the save opened by the shell (1<>)" lay_none 3 "standard output $refused" none \
    stdout_into "$game/TARVEL.SA0"
row "export - appended to the slot index (>>)" lay_none 3 "standard output $refused" none \
    stdout_after "$game/TARVEL.SAV"
row "export - into the original copy in Backup (1<>)" lay_none 3 "standard output $refused" none \
    stdout_into_original
row "export - into an ordinary new file" lay_none 0 "Exported slot 1 hero 1 ring1 as Ring to standard output" new \
    stdout_into_new
row "export to a save's name with a trailing dot" lay_none 3 "$refused" none \
    run export 1 1 ring1 "${wgame}TARVEL.SA4."
row "export to a save's name with trailing dots and spaces" lay_none 3 "$refused" none \
    run export 1 1 ring1 "${wgame}TARVEL.SA4. . ."
row "export to a drive-relative save's name from the game folder" lay_none 3 "$refused" none \
    run export 1 1 ring1 "Z:TARVEL.SA4"
row "export through a link that leads to a mark's name in Backup" lay_mark_link 3 "Nothing written" none \
    run export 1 1 ring1 "$(windows "$dir/outside/link.tvx")"
row "export through a link that leads to a new name in Backup" lay_backup_link 3 "Nothing written" none \
    run export 1 1 ring1 "$(windows "$dir/outside/link.tvx")"
row "a lock file that is a link to no file" lay_lock_dangling 3 "it is a link, not a file: remove it" none \
    run hero 1 1 --set Money=9
row "a lock file that is a link to a file outside" lay_lock_link 3 "it is a link, not a file: remove it" none \
    run hero 1 1 --set Money=9
row "slots into a full disk" lay_none 3 "standard output: not all of the output could be written" none \
    full_disk run slots
row "heroes --json into a full disk" lay_none 3 "standard output: not all of the output could be written" none \
    full_disk run heroes 1 --json
row "export - into a full disk" lay_none 3 "standard output: not all of the output could be written" none \
    full_disk run export 1 1 ring1 -
row "pruning past a link among the copies leaves it and what it leads to" lay_link_among_copies 0 \
    "Saved heroes 1 to 1 of slot 1" pruned told run hero 1 1 --set Money=9
row "a save hard-linked to another save" lay_save_of_two 3 "Copy the file instead of linking it; nothing written" \
    none run hero 1 1 --set Money=9
row "a save hard-linked to a file outside" lay_save_outside 3 "Copy the file instead of linking it" none \
    run item 1 1 sword --set Byte2=7
row "a Backup folder that is a mount point is a folder, not a link" lay_mount 0 "Saved heroes 1 to 1 of slot 1" \
    write told run hero 1 1 --set Money=9
exit "$failed"
